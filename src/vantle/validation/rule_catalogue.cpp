#include "vantle/validation/rule_catalogue.hpp"

#include <algorithm>
#include <array>

namespace vantle {
namespace {

using F = RuleFamily;
using P = ValidationProfile;
using profiles::kAllPdfA;
using profiles::kLevelA;
using profiles::kPdfA1;
using profiles::kPdfA2;
using profiles::kPdfA23;
using profiles::kPdfA3;
using profiles::kPdfUa1;
using profiles::kUnicodeLevels;

// Level a of parts 2 and 3 (PDF/A-1a has no Private Use Area rule).
constexpr ProfileSet kLevelA23 = kLevelA & kPdfA23;
// Levels a and u of parts 2 and 3.
constexpr ProfileSet kUnicodeLevels23 = kUnicodeLevels & kPdfA23;
// The levels that declare conformance B or U (PDF/A-1b accepts A as well).
constexpr ProfileSet kLevelsBU{P::PdfA1b, P::PdfA2b, P::PdfA2u, P::PdfA3b, P::PdfA3u};

// One row per rule id, grouped by family. The id keeps its local prefix: "PDFA1B-" for PDF/A rules
// of every level (some only for part 1, some only for parts 2 and 3), "PDFA1A-" for the accessible
// levels, "PDFUA1-" for PDF/UA-1.
// clang-format off
constexpr CatalogueEntry kByFamily[] = {
    // File structure, encryption, trailer identifier, catalog, metadata stream, declared
    // identification and implementation limits; the PDF/UA document flags.
    {"PDFA1A-ID-CONFORMANCE-001",                       F::Document,     kLevelA},
    {"PDFA1A-TAGGED-DOCUMENT-001",                      F::Document,     kLevelA},
    {"PDFA1B-ARRAY-LENGTH-001",                         F::Document,     kPdfA1},
    {"PDFA1B-CATALOG-001",                              F::Document,     kAllPdfA},
    {"PDFA1B-DICTIONARY-LENGTH-001",                    F::Document,     kPdfA1},
    {"PDFA1B-ENCRYPTION-001",                           F::Document,     kAllPdfA},
    {"PDFA1B-FILE-SPEC-EMBEDDED-FILE-001",              F::Document,     kPdfA1},
    {"PDFA1B-HEADER-001",                               F::Document,     kAllPdfA},
    {"PDFA1B-HEADER-BINARY-COMMENT-001",                F::Document,     kAllPdfA},
    {"PDFA1B-ID-CONFORMANCE-001",                       F::Document,     kLevelsBU},
    {"PDFA1B-ID-PART-001",                              F::Document,     kAllPdfA},
    {"PDFA1B-INDIRECT-OBJECT-COUNT-001",                F::Document,     kAllPdfA},
    {"PDFA1B-INTEGER-RANGE-001",                        F::Document,     kAllPdfA},
    {"PDFA1B-LINEARIZED-TRAILER-ID-001",                F::Document,     kPdfA1},
    {"PDFA1B-METADATA-FILTER-001",                      F::Document,     kPdfA1},
    {"PDFA1B-METADATA-STRUCTURE-001",                   F::Document,     kAllPdfA},
    {"PDFA1B-NAME-LENGTH-001",                          F::Document,     kAllPdfA},
    {"PDFA1B-POST-EOF-DATA-001",                        F::Document,     kAllPdfA},
    {"PDFA1B-REAL-MINIMUM-001",                         F::Document,     kPdfA23},
    {"PDFA1B-REAL-RANGE-001",                           F::Document,     kAllPdfA},
    {"PDFA1B-STRING-LENGTH-001",                        F::Document,     kAllPdfA},
    {"PDFA1B-TRAILER-ID-001",                           F::Document,     kAllPdfA},
    {"PDFA1B-XMP-001",                                  F::Document,     kAllPdfA},
    {"PDFUA1-ENCRYPTION-P-001",                         F::Document,     kPdfUa1},
    {"PDFUA1-HEADER-001",                               F::Document,     kPdfUa1},
    {"PDFUA1-METADATA-STRUCTURE-001",                   F::Document,     kPdfUa1},
    {"PDFUA1-METADATA-TITLE-001",                       F::Document,     kPdfUa1},
    {"PDFUA1-STRUCT-TREE-ROOT-001",                     F::Document,     kPdfUa1},
    {"PDFUA1-SUSPECTS-001",                             F::Document,     kPdfUa1},
    {"PDFUA1-TAGGED-DOCUMENT-001",                      F::Document,     kPdfUa1},
    {"PDFUA1-VIEWER-PREFERENCES-001",                   F::Document,     kPdfUa1},
    // XMP packet, predefined and extension schemas, identification schemas, Info consistency.
    {"PDFA1B-ID-AMD-PREFIX-001",                        F::Metadata,     kAllPdfA},
    {"PDFA1B-ID-CONFORMANCE-PREFIX-001",                F::Metadata,     kAllPdfA},
    {"PDFA1B-ID-CORR-PREFIX-001",                       F::Metadata,     kPdfA23},
    {"PDFA1B-ID-PART-PREFIX-001",                       F::Metadata,     kAllPdfA},
    {"PDFA1B-ID-SCHEMA-001",                            F::Metadata,     kAllPdfA},
    {"PDFA1B-INFO-AUTHOR-001",                          F::Metadata,     kPdfA1},
    {"PDFA1B-INFO-CREATIONDATE-001",                    F::Metadata,     kPdfA1},
    {"PDFA1B-INFO-CREATOR-001",                         F::Metadata,     kPdfA1},
    {"PDFA1B-INFO-KEYWORDS-001",                        F::Metadata,     kPdfA1},
    {"PDFA1B-INFO-MODDATE-001",                         F::Metadata,     kPdfA1},
    {"PDFA1B-INFO-PRODUCER-001",                        F::Metadata,     kPdfA1},
    {"PDFA1B-INFO-SUBJECT-001",                         F::Metadata,     kPdfA1},
    {"PDFA1B-INFO-TITLE-001",                           F::Metadata,     kPdfA1},
    {"PDFA1B-XMP-ENCODING-001",                         F::Metadata,     kPdfA23},
    {"PDFA1B-XMP-EXTENSION-CONTAINER-001",              F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-FIELD-DESCRIPTION-001",      F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-FIELD-NAME-001",             F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-FIELD-VALUE-TYPE-001",       F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-FIELDS-001",                 F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-CATEGORY-001",      F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-DEFINITION-001",    F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-DESCRIPTION-001",   F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-NAME-001",          F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-SHAPE-001",   F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-TYPE-001",    F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-NAME-001",            F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-NAMESPACE-001",       F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-PREFIX-001",          F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-PROPERTIES-001",      F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-VALUE-TYPES-001",     F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-DESCRIPTION-001", F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-FIELDS-001",      F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAME-001",        F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAMESPACE-001",   F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-PREFIX-001",      F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-PACKET-BYTES-001",                     F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-PACKET-ENCODING-001",                  F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-PREDEFINED-PROPERTY-001",              F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-PREDEFINED-VALUE-TYPE-001",            F::Metadata,     kAllPdfA},
    {"PDFA1B-XMP-PROPERTY-DEFINITION-001",              F::Metadata,     kPdfA23},
    {"PDFUA1-ID-AMD-PREFIX-001",                        F::Metadata,     kPdfUa1},
    {"PDFUA1-ID-CORR-PREFIX-001",                       F::Metadata,     kPdfUa1},
    {"PDFUA1-ID-PART-001",                              F::Metadata,     kPdfUa1},
    {"PDFUA1-ID-PART-PREFIX-001",                       F::Metadata,     kPdfUa1},
    {"PDFUA1-ID-SCHEMA-001",                            F::Metadata,     kPdfUa1},
    // Natural language: /Lang tags and the language of metadata and text alternatives.
    {"PDFA1A-LANG-001",                                 F::Language,     kLevelA},
    {"PDFUA1-ACTUAL-TEXT-LANGUAGE-001",                 F::Language,     kPdfUa1},
    {"PDFUA1-ALT-TEXT-LANGUAGE-001",                    F::Language,     kPdfUa1},
    {"PDFUA1-E-TEXT-LANGUAGE-001",                      F::Language,     kPdfUa1},
    {"PDFUA1-LANGUAGE-TAG-001",                         F::Language,     kPdfUa1},
    {"PDFUA1-METADATA-LANGUAGE-001",                    F::Language,     kPdfUa1},
    {"PDFUA1-OUTLINE-LANGUAGE-001",                     F::Language,     kPdfUa1},
    // Stream objects and raw file syntax: external data, filters, /Length and EOL markers,
    // cross-reference sections, hexadecimal strings, digital signatures.
    {"PDFA1B-HEX-STRING-CHARACTERS-001",                F::StreamSafety, kAllPdfA},
    {"PDFA1B-HEX-STRING-LENGTH-001",                    F::StreamSafety, kAllPdfA},
    {"PDFA1B-INDIRECT-OBJECT-SYNTAX-001",               F::StreamSafety, kAllPdfA},
    {"PDFA1B-SIGNATURE-BYTERANGE-001",                  F::StreamSafety, kPdfA23},
    {"PDFA1B-SIGNATURE-CERTIFICATE-001",                F::StreamSafety, kPdfA23},
    {"PDFA1B-SIGNATURE-SIGNER-COUNT-001",               F::StreamSafety, kPdfA23},
    {"PDFA1B-STREAM-EOL-001",                           F::StreamSafety, kAllPdfA},
    {"PDFA1B-STREAM-EXTERNAL-DATA-001",                 F::StreamSafety, kAllPdfA},
    {"PDFA1B-STREAM-FILTER-001",                        F::StreamSafety, kPdfA23},
    {"PDFA1B-STREAM-LENGTH-001",                        F::StreamSafety, kAllPdfA},
    {"PDFA1B-STREAM-LZW-001",                           F::StreamSafety, kPdfA1},
    {"PDFA1B-XREF-EOL-001",                             F::StreamSafety, kAllPdfA},
    {"PDFA1B-XREF-STREAM-001",                          F::StreamSafety, kPdfA1},
    {"PDFA1B-XREF-SUBSECTION-SPACING-001",              F::StreamSafety, kPdfA1},
    // Content streams: operators, inline images, graphics-state nesting; tagged and artifact
    // content and the language of marked content.
    {"PDFA1B-CONTENT-OPERATOR-001",                     F::Content,      kAllPdfA},
    {"PDFA1B-GRAPHICS-STATE-NESTING-001",               F::Content,      kAllPdfA},
    {"PDFA1B-INLINE-IMAGE-FILTER-001",                  F::Content,      kPdfA23},
    {"PDFA1B-INLINE-IMAGE-LZW-001",                     F::Content,      kAllPdfA},
    {"PDFUA1-ARTIFACT-NESTED-001",                      F::Content,      kPdfUa1},
    {"PDFUA1-CONTENT-TAGGING-001",                      F::Content,      kPdfUa1},
    {"PDFUA1-FORM-STRUCTURE-001",                       F::Content,      kPdfUa1},
    {"PDFUA1-SPAN-ACTUAL-TEXT-LANGUAGE-001",            F::Content,      kPdfUa1},
    {"PDFUA1-SPAN-ALT-TEXT-LANGUAGE-001",               F::Content,      kPdfUa1},
    {"PDFUA1-SPAN-E-TEXT-LANGUAGE-001",                 F::Content,      kPdfUa1},
    {"PDFUA1-TAGGED-CONTENT-INSIDE-ARTIFACT-001",       F::Content,      kPdfUa1},
    {"PDFUA1-TEXT-LANGUAGE-001",                        F::Content,      kPdfUa1},
    // Colour spaces and output intents.
    {"PDFA1B-DEVICE-CMYK-001",                          F::Color,        kAllPdfA},
    {"PDFA1B-DEVICE-GRAY-001",                          F::Color,        kAllPdfA},
    {"PDFA1B-DEVICE-RGB-001",                           F::Color,        kAllPdfA},
    {"PDFA1B-DEVICEN-COLORANTS-001",                    F::Color,        kPdfA23},
    {"PDFA1B-DEVICEN-COMPONENTS-001",                   F::Color,        kAllPdfA},
    {"PDFA1B-ICCBASED-001",                             F::Color,        kAllPdfA},
    {"PDFA1B-ICCBASED-COMPONENTS-001",                  F::Color,        kAllPdfA},
    {"PDFA1B-OUTPUTINTENT-001",                         F::Color,        kAllPdfA},
    {"PDFA1B-OUTPUTINTENT-IDENTITY-001",                F::Color,        kAllPdfA},
    {"PDFA1B-OUTPUTINTENT-PROFILE-REF-001",             F::Color,        kPdfA23},
    {"PDFA1B-SEPARATION-CONSISTENCY-001",               F::Color,        kPdfA23},
    // Graphics state: transfer functions, rendering intents, transparency, halftones.
    {"PDFA1B-CONTENT-RESOURCES-001",                    F::Graphics,     kPdfA23},
    {"PDFA1B-EXTGSTATE-BLEND-MODE-001",                 F::Graphics,     kAllPdfA},
    {"PDFA1B-EXTGSTATE-FILL-ALPHA-001",                 F::Graphics,     kPdfA1},
    {"PDFA1B-EXTGSTATE-HTP-001",                        F::Graphics,     kPdfA23},
    {"PDFA1B-EXTGSTATE-SMASK-001",                      F::Graphics,     kPdfA1},
    {"PDFA1B-EXTGSTATE-STROKE-ALPHA-001",               F::Graphics,     kPdfA1},
    {"PDFA1B-EXTGSTATE-TR-001",                         F::Graphics,     kAllPdfA},
    {"PDFA1B-EXTGSTATE-TR2-001",                        F::Graphics,     kAllPdfA},
    {"PDFA1B-HALFTONE-NAME-001",                        F::Graphics,     kPdfA23},
    {"PDFA1B-HALFTONE-TRANSFER-FUNCTION-001",           F::Graphics,     kPdfA23},
    {"PDFA1B-HALFTONE-TYPE-001",                        F::Graphics,     kPdfA23},
    {"PDFA1B-ICCBased-CMYK-OVERPRINT-001",              F::Graphics,     kPdfA23},
    {"PDFA1B-RENDERING-INTENT-001",                     F::Graphics,     kAllPdfA},
    {"PDFA1B-TRANSPARENCY-GROUP-001",                   F::Graphics,     kPdfA1},
    {"PDFA1B-TRANSPARENCY-GROUP-CS-001",                F::Graphics,     kPdfA23},
    {"PDFA1B-XOBJECT-SMASK-001",                        F::Graphics,     kPdfA1},
    // Image and form XObjects, JPEG 2000 images.
    {"PDFA1B-FORM-POSTSCRIPT-001",                      F::XObjects,     kAllPdfA},
    {"PDFA1B-FORM-REFERENCE-001",                       F::XObjects,     kAllPdfA},
    {"PDFA1B-IMAGE-ALTERNATES-001",                     F::XObjects,     kAllPdfA},
    {"PDFA1B-IMAGE-BPC-001",                            F::XObjects,     kAllPdfA},
    {"PDFA1B-IMAGE-INTERPOLATE-001",                    F::XObjects,     kAllPdfA},
    {"PDFA1B-IMAGE-MASK-BPC-001",                       F::XObjects,     kAllPdfA},
    {"PDFA1B-JPEG2000-BIT-DEPTH-001",                   F::XObjects,     kPdfA23},
    {"PDFA1B-JPEG2000-CHANNELS-001",                    F::XObjects,     kPdfA23},
    {"PDFA1B-JPEG2000-COLOR-METHOD-001",                F::XObjects,     kPdfA23},
    {"PDFA1B-JPEG2000-COLOR-SPACE-001",                 F::XObjects,     kPdfA23},
    {"PDFA1B-JPEG2000-COLOR-SPECS-001",                 F::XObjects,     kPdfA23},
    {"PDFA1B-XOBJECT-OPI-001",                          F::XObjects,     kAllPdfA},
    {"PDFA1B-XOBJECT-POSTSCRIPT-001",                   F::XObjects,     kAllPdfA},
    {"PDFUA1-FORM-REFERENCE-001",                       F::XObjects,     kPdfUa1},
    // Names that must be UTF-8 once their #-escapes are decoded.
    {"PDFA1B-UNICODE-NAME-001",                         F::Names,        kPdfA23},
    // Fonts: dictionaries, embedded programs, CMaps, glyph presence, widths, encodings and
    // Unicode mapping.
    {"PDFA1A-UNICODE-MAPPING-001",                      F::Fonts,        kUnicodeLevels},
    {"PDFA1A-UNICODE-PUA-ACTUALTEXT-001",               F::Fonts,        kLevelA23},
    {"PDFA1B-CID-SUBSET-CIDSET-001",                    F::Fonts,        kAllPdfA},
    {"PDFA1B-CIDTOGIDMAP-001",                          F::Fonts,        kAllPdfA},
    {"PDFA1B-CMAP-CID-RANGE-001",                       F::Fonts,        kAllPdfA},
    {"PDFA1B-CMAP-EMBEDDING-001",                       F::Fonts,        kAllPdfA},
    {"PDFA1B-CMAP-MAX-CID-001",                         F::Fonts,        kAllPdfA},
    {"PDFA1B-CMAP-REFERENCE-001",                       F::Fonts,        kPdfA23},
    {"PDFA1B-CMAP-WMODE-001",                           F::Fonts,        kAllPdfA},
    {"PDFA1B-FONT-BASEFONT-001",                        F::Fonts,        kAllPdfA},
    {"PDFA1B-FONT-EMBEDDING-001",                       F::Fonts,        kAllPdfA},
    {"PDFA1B-FONT-FILE-SUBTYPE-001",                    F::Fonts,        kAllPdfA},
    {"PDFA1B-FONT-FIRSTCHAR-001",                       F::Fonts,        kAllPdfA},
    {"PDFA1B-FONT-LASTCHAR-001",                        F::Fonts,        kAllPdfA},
    {"PDFA1B-FONT-SUBTYPE-001",                         F::Fonts,        kAllPdfA},
    {"PDFA1B-FONT-TYPE-001",                            F::Fonts,        kAllPdfA},
    {"PDFA1B-FONT-WIDTHS-001",                          F::Fonts,        kAllPdfA},
    {"PDFA1B-NOTDEF-GLYPH-001",                         F::Fonts,        kPdfA23},
    {"PDFA1B-TRUETYPE-GLYPH-PRESENCE-001",              F::Fonts,        kAllPdfA},
    {"PDFA1B-TRUETYPE-GLYPH-WIDTH-001",                 F::Fonts,        kAllPdfA},
    {"PDFA1B-TRUETYPE-NONSYMBOLIC-CMAP-001",            F::Fonts,        kPdfA23},
    {"PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001",        F::Fonts,        kAllPdfA},
    {"PDFA1B-TRUETYPE-SYMBOLIC-CMAP-001",               F::Fonts,        kAllPdfA},
    {"PDFA1B-TRUETYPE-SYMBOLIC-ENCODING-001",           F::Fonts,        kAllPdfA},
    {"PDFA1B-TYPE0-CID-SYSTEM-INFO-001",                F::Fonts,        kAllPdfA},
    {"PDFA1B-TYPE1-GLYPH-PRESENCE-001",                 F::Fonts,        kAllPdfA},
    {"PDFA1B-TYPE1-SUBSET-CHARSET-001",                 F::Fonts,        kAllPdfA},
    {"PDFA1B-UNICODE-VALUE-001",                        F::Fonts,        kUnicodeLevels23},
    {"PDFUA1-CID-SUBSET-CIDSET-001",                    F::Fonts,        kPdfUa1},
    {"PDFUA1-CIDTOGIDMAP-001",                          F::Fonts,        kPdfUa1},
    {"PDFUA1-CMAP-EMBEDDING-001",                       F::Fonts,        kPdfUa1},
    {"PDFUA1-CMAP-REFERENCE-001",                       F::Fonts,        kPdfUa1},
    {"PDFUA1-CMAP-WMODE-001",                           F::Fonts,        kPdfUa1},
    {"PDFUA1-FONT-EMBEDDING-001",                       F::Fonts,        kPdfUa1},
    {"PDFUA1-FONT-GLYPH-PRESENCE-001",                  F::Fonts,        kPdfUa1},
    {"PDFUA1-FONT-GLYPH-WIDTH-001",                     F::Fonts,        kPdfUa1},
    {"PDFUA1-FONT-TYPE1-CHARSET-001",                   F::Fonts,        kPdfUa1},
    {"PDFUA1-FONT-UNICODE-MAPPING-001",                 F::Fonts,        kPdfUa1},
    {"PDFUA1-FONT-UNICODE-VALUE-001",                   F::Fonts,        kPdfUa1},
    {"PDFUA1-NOTDEF-GLYPH-001",                         F::Fonts,        kPdfUa1},
    {"PDFUA1-TRUETYPE-NONSYMBOLIC-CMAP-001",            F::Fonts,        kPdfUa1},
    {"PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001",        F::Fonts,        kPdfUa1},
    {"PDFUA1-TRUETYPE-SYMBOLIC-CMAP-001",               F::Fonts,        kPdfUa1},
    {"PDFUA1-TRUETYPE-SYMBOLIC-ENCODING-001",           F::Fonts,        kPdfUa1},
    {"PDFUA1-TYPE0-CID-SYSTEM-INFO-001",                F::Fonts,        kPdfUa1},
    // Logical structure: structure tree root, role map, element parents, alternative text,
    // notes, headings.
    {"PDFA1A-STRUCT-TREE-ROLE-MAP-001",                 F::Structure,    kLevelA},
    {"PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001",           F::Structure,    kLevelA},
    {"PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001",        F::Structure,    kLevelA},
    {"PDFA1A-STRUCT-TREE-ROOT-001",                     F::Structure,    kLevelA},
    {"PDFUA1-FIGURE-ALTERNATIVE-TEXT-001",              F::Structure,    kPdfUa1},
    {"PDFUA1-FORM-CHILDREN-001",                        F::Structure,    kPdfUa1},
    {"PDFUA1-FORMULA-ALTERNATIVE-TEXT-001",             F::Structure,    kPdfUa1},
    {"PDFUA1-HEADING-CHILD-COUNT-001",                  F::Structure,    kPdfUa1},
    {"PDFUA1-HEADING-NESTING-001",                      F::Structure,    kPdfUa1},
    {"PDFUA1-HEADING-STRUCTURE-001",                    F::Structure,    kPdfUa1},
    {"PDFUA1-NOTE-ID-001",                              F::Structure,    kPdfUa1},
    {"PDFUA1-NOTE-ID-UNIQUE-001",                       F::Structure,    kPdfUa1},
    {"PDFUA1-STRUCT-ELEMENT-PARENT-001",                F::Structure,    kPdfUa1},
    {"PDFUA1-STRUCT-TREE-ROLE-MAP-001",                 F::Structure,    kPdfUa1},
    {"PDFUA1-STRUCT-TREE-ROLE-MAP-CYCLE-001",           F::Structure,    kPdfUa1},
    {"PDFUA1-STRUCT-TREE-ROLE-MAP-STANDARD-001",        F::Structure,    kPdfUa1},
    // Structure element nesting: lists and tables of contents.
    {"PDFUA1-L-CAPTION-001",                            F::Nesting,      kPdfUa1},
    {"PDFUA1-L-KIDS-001",                               F::Nesting,      kPdfUa1},
    {"PDFUA1-LBODY-PARENT-001",                         F::Nesting,      kPdfUa1},
    {"PDFUA1-LI-KIDS-001",                              F::Nesting,      kPdfUa1},
    {"PDFUA1-LI-PARENT-001",                            F::Nesting,      kPdfUa1},
    {"PDFUA1-TOC-CAPTION-001",                          F::Nesting,      kPdfUa1},
    {"PDFUA1-TOC-KIDS-001",                             F::Nesting,      kPdfUa1},
    {"PDFUA1-TOCI-PARENT-001",                          F::Nesting,      kPdfUa1},
    // Tables: row and section placement, captions, spans, cell intersections, headers.
    {"PDFUA1-TABLE-CAPTION-COUNT-001",                  F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-CAPTION-POSITION-001",               F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-CELL-INTERSECTION-001",              F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-COLUMN-ROWSPAN-001",                 F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-HEADERS-SCOPE-001",                  F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-HEADERS-UNDEFINED-001",              F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-KIDS-001",                           F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-ROW-COLUMNSPAN-001",                 F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-TFOOT-COUNT-001",                    F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-TFOOT-TBODY-001",                    F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-THEAD-COUNT-001",                    F::Tables,       kPdfUa1},
    {"PDFUA1-TABLE-THEAD-TBODY-001",                    F::Tables,       kPdfUa1},
    {"PDFUA1-TBODY-KIDS-001",                           F::Tables,       kPdfUa1},
    {"PDFUA1-TBODY-PARENT-001",                         F::Tables,       kPdfUa1},
    {"PDFUA1-TD-PARENT-001",                            F::Tables,       kPdfUa1},
    {"PDFUA1-TFOOT-KIDS-001",                           F::Tables,       kPdfUa1},
    {"PDFUA1-TFOOT-PARENT-001",                         F::Tables,       kPdfUa1},
    {"PDFUA1-TH-PARENT-001",                            F::Tables,       kPdfUa1},
    {"PDFUA1-THEAD-KIDS-001",                           F::Tables,       kPdfUa1},
    {"PDFUA1-THEAD-PARENT-001",                         F::Tables,       kPdfUa1},
    {"PDFUA1-TR-KIDS-001",                              F::Tables,       kPdfUa1},
    {"PDFUA1-TR-PARENT-001",                            F::Tables,       kPdfUa1},
    // Embedded and associated files, file specifications, optional content.
    {"PDFA1B-EMBEDDED-FILE-MIME-001",                   F::Files,        kPdfA3},
    {"PDFA1B-EMBEDDED-FILE-PDFA-001",                   F::Files,        kPdfA2},
    {"PDFA1B-FILE-SPEC-AF-RELATIONSHIP-001",            F::Files,        kPdfA3},
    {"PDFA1B-FILE-SPEC-ASSOCIATION-001",                F::Files,        kPdfA3},
    {"PDFA1B-FILE-SPEC-F-AND-UF-001",                   F::Files,        kPdfA23},
    {"PDFA1B-NAMES-EMBEDDED-FILES-001",                 F::Files,        kPdfA1},
    {"PDFA1B-OPTIONAL-CONTENT-001",                     F::Files,        kPdfA1},
    {"PDFA1B-OPTIONAL-CONTENT-AS-001",                  F::Files,        kPdfA23},
    {"PDFA1B-OPTIONAL-CONTENT-DUPLICATE-NAME-001",      F::Files,        kPdfA23},
    {"PDFA1B-OPTIONAL-CONTENT-NAME-001",                F::Files,        kPdfA23},
    {"PDFA1B-OPTIONAL-CONTENT-ORDER-001",               F::Files,        kPdfA23},
    {"PDFUA1-FILE-SPEC-F-AND-UF-001",                   F::Files,        kPdfUa1},
    {"PDFUA1-OPTIONAL-CONTENT-AS-001",                  F::Files,        kPdfUa1},
    {"PDFUA1-OPTIONAL-CONTENT-NAME-001",                F::Files,        kPdfUa1},
    // Catalog, name dictionary and page entries that the profiles forbid.
    {"PDFA1B-ACROFORM-XFA-001",                         F::Catalog,      kPdfA23},
    {"PDFA1B-ALTERNATE-PRESENTATIONS-001",              F::Catalog,      kPdfA23},
    {"PDFA1B-CATALOG-NEEDS-RENDERING-001",              F::Catalog,      kPdfA23},
    {"PDFA1B-CATALOG-REQUIREMENTS-001",                 F::Catalog,      kPdfA23},
    {"PDFA1B-PAGE-BOUNDARY-001",                        F::Catalog,      kPdfA23},
    {"PDFA1B-PERMS-ENTRIES-001",                        F::Catalog,      kPdfA23},
    {"PDFA1B-PRES-STEPS-001",                           F::Catalog,      kPdfA23},
    {"PDFA1B-SIGNATURE-REFERENCE-001",                  F::Catalog,      kPdfA23},
    // Annotations: types, flags, appearances, colours; their tagging and description.
    {"PDFA1B-ANNOTATION-AP-ENTRIES-001",                F::Annotations,  kAllPdfA},
    {"PDFA1B-ANNOTATION-AP-REQUIRED-001",               F::Annotations,  kPdfA23},
    {"PDFA1B-ANNOTATION-COLOR-001",                     F::Annotations,  kPdfA1},
    {"PDFA1B-ANNOTATION-FLAGS-001",                     F::Annotations,  kAllPdfA},
    {"PDFA1B-ANNOTATION-FLAGS-PRESENT-001",             F::Annotations,  kPdfA23},
    {"PDFA1B-ANNOTATION-NORMAL-APPEARANCE-001",         F::Annotations,  kAllPdfA},
    {"PDFA1B-ANNOTATION-OPACITY-001",                   F::Annotations,  kPdfA1},
    {"PDFA1B-ANNOTATION-SUBTYPE-001",                   F::Annotations,  kAllPdfA},
    {"PDFA1B-WIDGET-BUTTON-APPEARANCE-001",             F::Annotations,  kAllPdfA},
    {"PDFUA1-ANNOTATION-ANNOT-TAG-001",                 F::Annotations,  kPdfUa1},
    {"PDFUA1-ANNOTATION-CONTENTS-ALT-001",              F::Annotations,  kPdfUa1},
    {"PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001",         F::Annotations,  kPdfUa1},
    {"PDFUA1-LINK-CONTENTS-001",                        F::Annotations,  kPdfUa1},
    {"PDFUA1-LINK-LINK-TAG-001",                        F::Annotations,  kPdfUa1},
    {"PDFUA1-PAGE-TABS-001",                            F::Annotations,  kPdfUa1},
    {"PDFUA1-PRINTER-MARK-ARTIFACT-001",                F::Annotations,  kPdfUa1},
    {"PDFUA1-TRAPNET-ANNOTATION-001",                   F::Annotations,  kPdfUa1},
    // Actions and additional actions; media clips.
    {"PDFA1B-ACTION-TYPE-001",                          F::Actions,      kAllPdfA},
    {"PDFA1B-CATALOG-ADDITIONAL-ACTIONS-001",           F::Actions,      kAllPdfA},
    {"PDFA1B-FIELD-ADDITIONAL-ACTIONS-001",             F::Actions,      kAllPdfA},
    {"PDFA1B-NAMED-ACTION-001",                         F::Actions,      kAllPdfA},
    {"PDFA1B-PAGE-ADDITIONAL-ACTIONS-001",              F::Actions,      kPdfA23},
    {"PDFA1B-WIDGET-ACTION-001",                        F::Actions,      kAllPdfA},
    {"PDFA1B-WIDGET-ADDITIONAL-ACTIONS-001",            F::Actions,      kPdfA1},
    {"PDFUA1-MEDIA-CLIP-ALT-001",                       F::Actions,      kPdfUa1},
    {"PDFUA1-MEDIA-CLIP-CT-001",                        F::Actions,      kPdfUa1},
    // Interactive forms: appearances, field descriptions, dynamic XFA.
    {"PDFA1B-ACROFORM-NEED-APPEARANCES-001",            F::Forms,        kAllPdfA},
    {"PDFA1B-WIDGET-APPEARANCE-001",                    F::Forms,        kAllPdfA},
    {"PDFUA1-DYNAMIC-XFA-001",                          F::Forms,        kPdfUa1},
    {"PDFUA1-FORM-FIELD-TU-ALT-001",                    F::Forms,        kPdfUa1},
    {"PDFUA1-FORM-FIELD-TU-LANGUAGE-001",               F::Forms,        kPdfUa1},
    {"PDFUA1-WIDGET-FORM-TAG-001",                      F::Forms,        kPdfUa1},
};
// clang-format on

constexpr auto kCatalogue = [] {
    std::array<CatalogueEntry, std::size(kByFamily)> sorted{};
    std::copy(std::begin(kByFamily), std::end(kByFamily), sorted.begin());
    std::sort(sorted.begin(), sorted.end(),
              [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.rule_id < b.rule_id; });
    return sorted;
}();

constexpr bool ids_unique(const std::array<CatalogueEntry, std::size(kByFamily)>& sorted) {
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (!(sorted[i - 1].rule_id < sorted[i].rule_id)) return false;
    }
    return true;
}
static_assert(ids_unique(kCatalogue), "a rule id is catalogued twice");

constexpr std::array<std::string_view, kRuleFamilyCount> kFamilyNames = {
    "document", "metadata", "language", "stream safety", "content", "colour",
    "graphics", "xobjects", "name encoding", "fonts", "structure", "nesting",
    "tables", "files", "catalog", "annotations", "actions", "forms",
};

}  // namespace

std::string_view family_name(RuleFamily family) {
    const auto index = static_cast<std::size_t>(family);
    return index < kFamilyNames.size() ? kFamilyNames[index] : std::string_view("unknown");
}

std::span<const CatalogueEntry> rule_catalogue() { return kCatalogue; }

const CatalogueEntry* find_catalogued_rule(std::string_view local_rule_id) {
    const auto it = std::lower_bound(kCatalogue.begin(), kCatalogue.end(), local_rule_id,
                                     [](const CatalogueEntry& e, std::string_view id) { return e.rule_id < id; });
    return it != kCatalogue.end() && it->rule_id == local_rule_id ? &*it : nullptr;
}

std::size_t catalogued_rule_count(ValidationProfile profile) {
    const auto applies = [profile](const CatalogueEntry& e) { return e.profiles.contains(profile); };
    return static_cast<std::size_t>(std::count_if(kCatalogue.begin(), kCatalogue.end(), applies));
}

}  // namespace vantle
