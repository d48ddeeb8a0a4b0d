/*
 * Tests reference resolution and the structures built on it. These cover the Visited set that
 * spills past eight ids, resolve and resolve_optional with their depth limit, Document lookup by
 * id, typed entry helpers, ResourceKey ordering, resolve_catalog and collect_pages flattening the
 * page tree. Most documents are built in memory from an id-to-object table through
 * Document::from_objects. Two tests load bytes from test::PdfWriter instead. Cycles are expected
 * to surface as the same depth error as over-long chains, and the page walk is expected to stay
 * iterative under lifted limits.
 */
#include "vantle/pdf/resolve.hpp"

#include <gtest/gtest.h>

#include "common/pdf_writer.hpp"

namespace vantle::pdf {
namespace {

// Every id from this helper has generation 0; tests that need other generations spell PdfObjectId
// out.
PdfObjectId id(std::uint32_t n) { return PdfObjectId{n, 0}; }
ObjectPtr ref(std::uint32_t n) { return make_reference(id(n)); }

Dictionary dict(std::vector<std::pair<std::string, ObjectPtr>> entries) {
    Dictionary d;
    d.entries = std::move(entries);
    return d;
}
ObjectPtr dobj(std::vector<std::pair<std::string, ObjectPtr>> entries) { return make_dictionary(dict(std::move(entries))); }

using Table = std::vector<std::pair<PdfObjectId, ObjectPtr>>;

std::unique_ptr<Document> doc(Table objects, Dictionary trailer = {}) {
    return Document::from_objects(std::move(objects), std::move(trailer));
}

// Objects 1..n where i refers to i+1 and n+1 holds the integer 7.
Table chain(std::uint32_t n) {
    Table t;
    for (std::uint32_t i = 1; i <= n; ++i) t.emplace_back(id(i), ref(i + 1));
    // For n = 3, objects 1, 2 and 3 point to 2, 3 and 4, and object 4 holds 7. Starting from
    // object 1's value therefore takes n references to reach 7.
    t.emplace_back(id(n + 1), make_integer(7));
    return t;
}

// The first eight distinct ids stay inline. The ninth sets is_spilled, and repeats are caught on
// both sides of that switch. Ids that differ only in generation count as distinct, which gives
// size 10.
TEST(Visited, SpillsPastEightAndStillDetectsRepeats) {
    Visited v;
    for (std::uint32_t i = 1; i <= 8; ++i) EXPECT_TRUE(v.insert(id(i)));
    EXPECT_FALSE(v.is_spilled());
    EXPECT_FALSE(v.insert(id(3)));
    EXPECT_TRUE(v.insert(id(9)));
    EXPECT_TRUE(v.is_spilled());
    EXPECT_FALSE(v.insert(id(1)));
    EXPECT_FALSE(v.insert(id(9)));
    EXPECT_TRUE(v.insert(PdfObjectId{9, 1}));
    EXPECT_EQ(v.size(), 10u);
}

TEST(Resolve, FollowsChainsUpToTheDepthLimitExactly) {
    // Depths 8 and 9 straddle the inline capacity of the visited set.
    for (std::size_t depth : {1u, 5u, 8u, 9u, 256u}) {
        SCOPED_TRACE(depth);
        auto d = doc(chain(static_cast<std::uint32_t>(depth)));
        const Object* start = d->object(id(1));  // `depth` references: 2, 3, ..., depth+1
        auto ok = resolve(d.get(), start, depth);
        ASSERT_TRUE(ok.ok()) << ok.error().to_string();
        EXPECT_EQ(ok.value()->as_integer(), 7);

        // For depth 5, the limit of 4 runs out before the fifth reference reaches object 6, and
        // the error carries the limit it was given.
        auto over = resolve(d.get(), start, depth - 1);
        ASSERT_FALSE(over.ok());
        EXPECT_EQ(over.error().kind, PdfErrorKind::ReferenceDepth);
        EXPECT_EQ(over.error().limit, depth - 1);
        // The depth error is the one failure resolve_optional passes on.
        EXPECT_FALSE(resolve_optional(d.get(), start, depth - 1).ok());
    }
}

// The start is a separate reference to object 1, so 200001 references are followed. This passes
// only because the unlimited depth lets the whole chain through.
TEST(Resolve, LongChainsStayCheapUnderRaisedLimits) {
    auto d = doc(chain(200000));
    const ObjectPtr start = ref(1);
    auto r = resolve(d.get(), start.get(), SafetyLimits::unlimited().max_reference_depth);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value()->as_integer(), 7);
}

// A self-reference is not reported as a cycle of its own: the text names the configured depth of
// 256.
TEST(Resolve, CyclesFailWithTheConfiguredDepth) {
    auto self = doc({{id(1), ref(1)}});
    const ObjectPtr start = ref(1);
    auto r = resolve(self.get(), start.get(), 256);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "reference chain exceeds the configured depth of 256");

    // A longer loop, past the inline part of the visited set.
    Table loop;
    // Object 12 gives 12 % 12 + 1 = 1, closing the loop of twelve distinct ids.
    for (std::uint32_t i = 1; i <= 12; ++i) loop.emplace_back(id(i), ref(i % 12 + 1));
    auto d = doc(std::move(loop));
    auto l = resolve_optional(d.get(), start.get(), 1000);
    ASSERT_FALSE(l.ok());
    EXPECT_EQ(l.error().kind, PdfErrorKind::ReferenceDepth);
    EXPECT_EQ(l.error().limit, 1000u);
}

// Objects numbered without gaps are found at their place; gaps, later generations and object 0
// fall back to the search, and an id that is not there is absent either way.
TEST(Document, LookupWithAndWithoutGaps) {
    Table objects = {{id(1), make_integer(1)},
                     {id(2), make_integer(2)},
                     {PdfObjectId{2, 1}, make_integer(21)},
                     {id(5), make_integer(5)},
                     {PdfObjectId{7, 3}, make_integer(73)}};
    const struct {
        PdfObjectId id;
        std::optional<std::int64_t> value;
    } cases[] = {{id(1), 1},  {id(2), 2},         {PdfObjectId{2, 1}, 21}, {id(3), {}},
                 {id(4), {}}, {id(5), 5},         {PdfObjectId{5, 1}, {}}, {id(7), {}},
                 {PdfObjectId{7, 3}, 73}, {id(0), {}}, {id(4000000000u), {}}};
    // Each case runs twice, once with object 0 present, so lookup is checked both with and without
    // it.
    for (const bool with_object_zero : {false, true}) {
        Table table = objects;
        if (with_object_zero) table.emplace_back(id(0), make_integer(0));  // shifts every place by one
        auto d = doc(std::move(table));
        for (const auto& c : cases) {
            const Object* o = d->object(c.id);
            // Object 0 is found only in the run that adds it; every other expectation is the same
            // in both runs.
            const std::optional<std::int64_t> expected = c.id == id(0) && with_object_zero ? 0 : c.value;
            if (!expected) {
                EXPECT_EQ(o, nullptr) << c.id.object_number << " " << c.id.generation;
            } else {
                ASSERT_NE(o, nullptr) << c.id.object_number << " " << c.id.generation;
                EXPECT_EQ(o->as_integer(), expected) << c.id.object_number << " " << c.id.generation;
            }
        }
    }
}

TEST(Resolve, MissingObjectsAreAbsentExceptThroughResolve) {
    auto d = doc({{id(1), ref(2)}, {id(3), make_string("")}, {id(4), make_string("x")}});
    const ObjectPtr dangling = ref(9);
    // A dangling reference is an UnexpectedObject error through resolve, and so is any reference
    // resolved without a document.
    auto r = resolve(d.get(), dangling.get(), 256);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "required object has an unexpected type: missing indirect object");
    EXPECT_FALSE(resolve(nullptr, dangling.get(), 256).ok());

    // resolve_optional turns the same dangling reference into success with a null result, both for
    // raw pointers and for ObjectPtr.
    auto opt = resolve_optional(d.get(), dangling.get(), 256);
    ASSERT_TRUE(opt.ok());
    EXPECT_EQ(opt.value(), nullptr);
    auto optp = resolve_optional_ptr(d.get(), dangling, 256);
    ASSERT_TRUE(optp.ok());
    EXPECT_EQ(optp.value(), nullptr);

    // A dangling reference at the end of an over-long chain reports the missing object.
    const ObjectPtr start = ref(1);
    auto end = resolve(d.get(), start.get(), 1);
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(end.error().kind, PdfErrorKind::UnexpectedObject);

    // B, I, N and S dangle, Empty and Full point to strings, Wrong is a direct integer and Null is
    // a direct null.
    Dictionary entries = dict({{"B", ref(9)}, {"I", ref(9)}, {"N", ref(9)}, {"S", ref(9)}, {"Empty", ref(3)},
                               {"Full", ref(4)}, {"Wrong", make_integer(1)}, {"Null", make_null()}});
    // The typed helpers turn a dangling reference, a wrong type or an absent key into nullopt
    // rather than an error.
    for (const char* key : {"B", "Wrong", "Absent"}) EXPECT_EQ(resolved_bool(d.get(), entries, key, 256).value(), std::nullopt);
    for (const char* key : {"I", "Absent"}) EXPECT_EQ(resolved_integer(d.get(), entries, key, 256).value(), std::nullopt);
    // An integer entry is returned by resolved_integer even though it is of the wrong type for the
    // other helpers.
    EXPECT_EQ(resolved_integer(d.get(), entries, "Wrong", 256).value(), 1);
    for (const char* key : {"N", "Wrong", "Absent"}) EXPECT_EQ(resolved_name(d.get(), entries, key, 256).value(), std::nullopt);
    for (const char* key : {"S", "Empty", "Wrong", "Absent"})
        EXPECT_FALSE(has_non_empty_string_entry(d.get(), entries, key, 256).value()) << key;
    EXPECT_TRUE(has_non_empty_string_entry(d.get(), entries, "Full", 256).value());

    EXPECT_TRUE(contains_key(entries, "B"));  // no resolution: a dangling reference is present
    // A direct null counts as no entry at all, unlike the dangling reference above.
    EXPECT_FALSE(contains_key(entries, "Null"));
    EXPECT_FALSE(contains_key(entries, "Absent"));
    EXPECT_EQ(object_number(*make_integer(3)), 3.0);
    EXPECT_EQ(object_number(*make_real(2.5)), 2.5);
    // Only integer and real objects yield a number; a name is not parsed even when its text is
    // digits.
    EXPECT_EQ(object_number(*make_name("3")), std::nullopt);
}

// Unlike a missing object, a reference loop inside an entry makes every typed helper fail instead
// of returning nullopt.
TEST(Resolve, HelpersPassTheDepthErrorOn) {
    auto d = doc({{id(1), ref(1)}});
    Dictionary entries = dict({{"K", ref(1)}});
    EXPECT_FALSE(resolved_bool(d.get(), entries, "K", 256).ok());
    EXPECT_FALSE(resolved_integer(d.get(), entries, "K", 256).ok());
    EXPECT_FALSE(resolved_name(d.get(), entries, "K", 256).ok());
    EXPECT_FALSE(has_non_empty_string_entry(d.get(), entries, "K", 256).ok());
}

// Any indirect key sorts before any direct key. Indirect keys compare by object number first, so
// {1, 5} precedes {2, 0}, and direct keys compare as strings.
TEST(ResourceKeyOrder, IndirectBeforeDirect) {
    EXPECT_LT(ResourceKey::indirect(PdfObjectId{9, 9}), ResourceKey::direct(""));
    EXPECT_LT(ResourceKey::indirect(PdfObjectId{1, 5}), ResourceKey::indirect(PdfObjectId{2, 0}));
    EXPECT_LT(ResourceKey::direct("a/b"), ResourceKey::direct("a/c"));
}

// /Root must be a reference that resolves, possibly through a chain, to a dictionary whose /Type
// resolves to the name Catalog. A direct dictionary and a stream typed Catalog do not count.
// Missing cases give success with no value rather than an error.
TEST(Catalog, OnlyAReferencedCatalogDictionaryCounts) {
    const ObjectPtr catalog = dobj({{"Type", make_name("Catalog")}, {"Pages", ref(3)}});
    Stream stream;
    stream.dict = dict({{"Type", make_name("Catalog")}});
    auto stream_object = std::make_shared<Object>();
    stream_object->value = stream;
    struct Case {
        const char* what;
        Table objects;
        ObjectPtr root;
        bool found;
    };
    const Case cases[] = {
        {"catalog", {{id(1), catalog}}, ref(1), true},
        {"through a chain", {{id(1), ref(2)}, {id(2), catalog}}, ref(1), true},
        {"/Type through a reference", {{id(1), dobj({{"Type", ref(2)}})}, {id(2), make_name("Catalog")}}, ref(1), true},
        {"direct dictionary", {}, catalog, false},
        {"no /Root", {{id(1), catalog}}, nullptr, false},
        {"missing object", {}, ref(1), false},
        {"page", {{id(1), dobj({{"Type", make_name("Page")}})}}, ref(1), false},
        {"no /Type", {{id(1), dobj({{"Pages", ref(3)}})}}, ref(1), false},
        {"stream", {{id(1), stream_object}}, ref(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dictionary trailer;
        if (c.root) trailer.entries.emplace_back("Root", c.root);
        auto d = doc(c.objects, trailer);
        auto r = resolve_catalog(*d, SafetyLimits{});
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.value().has_value(), c.found);
        if (c.found) {
            // Even through the chain case, object_id is that of the /Root reference (1), not
            // object 2 where the dictionary lives.
            EXPECT_EQ(r.value()->object_id, id(1));
            ASSERT_NE(r.value()->dictionary, nullptr);
            EXPECT_TRUE(r.value()->dictionary->has("Type"));
        }
    }
    auto looped = doc({{id(1), ref(1)}}, dict({{"Root", ref(1)}}));
    // A /Root that loops is the one case here that fails outright instead of reporting no catalog.
    EXPECT_FALSE(resolve_catalog(*looped, SafetyLimits{}).ok());
}

// A document with catalog 1 whose /Pages is `pages`, plus `objects`.
struct Tree {
    std::unique_ptr<Document> document;
    Catalog catalog;
};
Tree tree(ObjectPtr pages, Table objects) {
    ObjectPtr catalog = dobj({{"Type", make_name("Catalog")}, {"Pages", std::move(pages)}});
    objects.emplace_back(id(1), catalog);
    Tree t;
    t.document = doc(std::move(objects), dict({{"Root", ref(1)}}));
    // The catalog is built directly, so the page tests do not depend on resolve_catalog.
    t.catalog = Catalog{catalog->as_dictionary(), catalog, id(1)};
    return t;
}
ObjectPtr page() { return dobj({{"Type", make_name("Page")}}); }
ObjectPtr pages(Array kids) { return dobj({{"Type", make_name("Pages")}, {"Kids", make_array(std::move(kids))}}); }

std::vector<std::string> describe(const std::vector<PageEntry>& entries) {
    std::vector<std::string> out;
    // Indirect entries print their object number, and pages written inline print "direct".
    for (const auto& e : entries) out.push_back(e.is_indirect() ? std::to_string(e.id()->object_number) : "direct");
    return out;
}

// Kids are taken in order and each /Pages node is expanded in place. Node 3 gives 4 and 5, node 6
// gives 8 through 7, then come the inline page and 9.
TEST(PageTree, FlattensDepthFirstInOrder) {
    auto t = tree(ref(2), {{id(2), pages({ref(3), ref(6), page(), ref(9)})},
                           {id(3), pages({ref(4), ref(5)})},
                           {id(4), page()},
                           {id(5), page()},
                           {id(6), pages({ref(7)})},
                           {id(7), pages({ref(8)})},
                           {id(8), page()},
                           {id(9), page()}});
    auto r = collect_pages(*t.document, t.catalog, SafetyLimits{});
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(describe(r.value()), (std::vector<std::string>{"4", "5", "8", "direct", "9"}));
    // page_dictionary works for the inline entry at index 3 as well as for a referenced one.
    ASSERT_NE(page_dictionary(*t.document, r.value()[3]), nullptr);
    ASSERT_NE(page_dictionary(*t.document, r.value()[0]), nullptr);
}

// A subtree reached twice through siblings is listed twice. Only a node that reappears on its own
// path fails, and it fails with the depth message.
TEST(PageTree, SharedSubtreeTwiceButALoopFails) {
    auto shared = tree(ref(2), {{id(2), pages({ref(3), ref(3)})}, {id(3), pages({ref(4)})}, {id(4), page()}});
    auto r = collect_pages(*shared.document, shared.catalog, SafetyLimits{});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(describe(r.value()), (std::vector<std::string>{"4", "4"}));

    auto loop = tree(ref(2), {{id(2), pages({ref(3)})}, {id(3), pages({ref(4), ref(2)})}, {id(4), page()}});
    auto l = collect_pages(*loop.document, loop.catalog, SafetyLimits{});
    ASSERT_FALSE(l.ok());
    EXPECT_EQ(l.error().to_string(), "reference chain exceeds the configured depth of 256");
}

// A node with an unknown /Type, or with /Kids but no /Type, fails the whole collection rather than
// being skipped.
TEST(PageTree, UnrecognisedNodeTypeStopsTheRun) {
    for (ObjectPtr node : {dobj({{"Type", make_name("Foo")}}), dobj({{"Kids", make_array({ref(3)})}})}) {
        auto t = tree(ref(2), {{id(2), pages({ref(3), node})}, {id(3), page()}});
        auto r = collect_pages(*t.document, t.catalog, SafetyLimits{});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().to_string(),
                  "required object has an unexpected type: page tree node has a missing or unrecognized /Type");
    }
}

// A dangling kid, direct integer and null kids, a non-array /Kids and a missing /Kids all add
// nothing. /Kids may itself be a reference, so node 7 reaches page 8 through the array in object
// 5.
TEST(PageTree, OddKidsContributeNothing) {
    auto t = tree(ref(2), {{id(2), pages({ref(3), ref(4), ref(99), make_integer(5), make_null(), ref(6), ref(7)})},
                           {id(3), dobj({{"Type", make_name("Pages")}, {"Kids", make_integer(1)}})},
                           {id(4), dobj({{"Type", make_name("Pages")}})},
                           {id(5), make_array({ref(8)})},
                           {id(6), page()},
                           {id(7), dobj({{"Type", make_name("Pages")}, {"Kids", ref(5)}})},
                           {id(8), page()}});
    auto r = collect_pages(*t.document, t.catalog, SafetyLimits{});
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(describe(r.value()), (std::vector<std::string>{"6", "8"}));

    // With no catalog dictionary the result is an empty list, not an error.
    auto no_pages = tree(nullptr, {});
    no_pages.catalog.dictionary = nullptr;
    EXPECT_TRUE(collect_pages(*no_pages.document, no_pages.catalog, SafetyLimits{}).value().empty());
}

TEST(PageTree, APageReachedThroughAChainIsStillAPage) {
    auto t = tree(ref(2), {{id(2), pages({ref(3)})}, {id(3), ref(4)}, {id(4), page()}});
    auto r = collect_pages(*t.document, t.catalog, SafetyLimits{});
    ASSERT_TRUE(r.ok());
    // The entry keeps the id of the kid reference, 3, not object 4 that holds the page;
    // page_dictionary then follows the chain.
    ASSERT_EQ(describe(r.value()), (std::vector<std::string>{"3"}));
    const Dictionary* d = page_dictionary(*t.document, r.value()[0]);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->get("Type")->name_is("Page"));
    EXPECT_NE(page_object(*t.document, r.value()[0]), nullptr);
}

TEST(PageTree, DepthAndNodeLimits) {
    // A /Pages chain of n levels with one page at the bottom.
    auto deep = [](std::uint32_t n) {
        Table t;
        for (std::uint32_t i = 2; i < n + 2; ++i) t.emplace_back(id(i), pages({ref(i + 1)}));
        t.emplace_back(id(n + 2), page());
        return tree(ref(2), std::move(t));
    };
    SafetyLimits limits;
    limits.max_reference_depth = 10;
    auto fits = deep(9);  // pages nodes at depths 0..8, the page at depth 9
    EXPECT_TRUE(collect_pages(*fits.document, fits.catalog, limits).ok());
    // Ten /Pages levels put the page at depth 10, which reaches the limit of 10 and fails.
    auto too_deep = deep(10);
    auto r = collect_pages(*too_deep.document, too_deep.catalog, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, PdfErrorKind::ReferenceDepth);
    EXPECT_EQ(r.error().limit, 10u);

    // No recursion on the machine stack when the limits are lifted.
    auto very_deep = deep(100000);
    // 100000 levels pass only with lifted limits and a walk that does not recurse per level.
    auto v = collect_pages(*very_deep.document, very_deep.catalog, SafetyLimits::unlimited());
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value().size(), 1u);

    SafetyLimits few;
    few.max_object_count = 3;
    auto wide = tree(ref(2), {{id(2), pages({ref(3), ref(3), ref(3)})}, {id(3), page()}});
    auto w = collect_pages(*wide.document, wide.catalog, few);
    ASSERT_FALSE(w.ok());
    // Each visit counts against the limit: node 2 plus three visits of page 3 make the 4 reported.
    EXPECT_EQ(w.error().to_string(), "PDF contains 4 objects, exceeding the 3-object limit");
}

TEST(PageTree, FromALoadedFile) {
    test::PdfWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R << /Type /Page >>] /Count 3 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R >>");
    w.object(4, "<< /Type /Pages /Kids [5 0 R 5 0 R] >>");
    w.object(5, "<< /Type /Page >>");
    auto loaded = Document::load(w.build(), LoadOptions{});
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const Document& d = *loaded.value();
    auto catalog = resolve_catalog(d, SafetyLimits{});
    ASSERT_TRUE(catalog.ok() && catalog.value());
    EXPECT_EQ(catalog.value()->object_id, id(1));
    auto pages = collect_pages(d, *catalog.value(), SafetyLimits{});
    ASSERT_TRUE(pages.ok());
    // The page written inline inside /Kids is listed after the referenced kids, and page 5 appears
    // once per reference.
    EXPECT_EQ(describe(pages.value()), (std::vector<std::string>{"3", "5", "5", "direct"}));
}

TEST(PageTree, ANodeTheReaderCouldNotReadStopsTheRunInsteadOfVanishing) {
    // Page 3 nests deeper than the reader accepts: lenient loading keeps it as an unreadable Null.
    // Its page (or a /Pages node, or /Kids) must not drop out of the list; a Null written as such
    // is still skipped.
    std::string deep;
    // 2000 nested brackets are deeper than the reader accepts, so the object holding them is read
    // as unreadable.
    for (int i = 0; i < 2000; ++i) deep += "[";
    for (int i = 0; i < 2000; ++i) deep += "]";
    for (const char* kids : {"[3 0 R 4 0 R]", "5 0 R"}) {
        test::PdfWriter w;
        w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w.object(2, std::string("<< /Type /Pages /Kids ") + kids + " /Count 2 >>");
        w.object(3, "<< /Type /Page /Parent 2 0 R /Deep " + deep + " >>");
        w.object(4, "null");
        w.object(5, deep);
        LoadOptions lenient;
        lenient.strict = false;
        auto loaded = Document::load(w.build(), lenient);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        const Document& d = *loaded.value();
        // Object 4 is written as null and stays readable, so it is skipped rather than failing the
        // run.
        EXPECT_FALSE(d.unreadable(id(4)));
        auto catalog = resolve_catalog(d, SafetyLimits{});
        ASSERT_TRUE(catalog.ok() && catalog.value());
        auto pages = collect_pages(d, *catalog.value(), SafetyLimits{});
        ASSERT_FALSE(pages.ok()) << kids;
        // With the array form the unreadable node is page 3; with the reference form it is object
        // 5, the /Kids value itself.
        const std::string unread = std::string(kids).front() == '[' ? "3" : "5";
        EXPECT_TRUE(d.unreadable(id(static_cast<std::uint32_t>(std::stoi(unread)))));
        EXPECT_EQ(pages.error().kind, PdfErrorKind::Parse);
        // Failing to read a node is a Parse error, not a safety limit.
        EXPECT_FALSE(pages.error().is_safety_limit());
        EXPECT_EQ(pages.error().to_string(), "PDF parser rejected the input: page tree node " + unread + " 0 could not be read");
    }
}

}  // namespace
}  // namespace vantle::pdf
