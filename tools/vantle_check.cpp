// Validates files from the command line with the C++ entry points: used for sanitizer runs over
// the corpus, where the Python interpreter would get in the way.
//
//   vantle_check [--profile CODE] [--json] FILE...
//
// Prints one line per file: the verdict, the failed rule ids, or the error; with --json the
// report's compact JSON instead of the rule ids. Exit status 0 when
// every file was validated (whatever the verdict), 2 when one could not be.
#include <cstdio>
#include <string>
#include <vector>

#include "vantle/vantle.hpp"

int main(int argc, char** argv) {
    vantle::ValidationOptions options;
    std::vector<std::string> files;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--profile" && i + 1 < argc) {
            auto p = vantle::parse_validation_profile(argv[++i]);
            if (!p.ok()) {
                std::fprintf(stderr, "%s\n", p.error().to_string().c_str());
                return 2;
            }
            options.profile = *p;
        } else if (arg == "--json") {
            json = true;
        } else {
            files.push_back(arg);
        }
    }
    int status = 0;
    for (const auto& file : files) {
        auto report = vantle::validate_pdf(file, options);
        if (!report.ok()) {
            std::printf("%s\terror\t%s\n", file.c_str(), report.error().to_string().c_str());
            status = 2;
            continue;
        }
        if (json) {
            std::printf("%s\t%s\n", file.c_str(), report->to_json().c_str());
            continue;
        }
        std::string rules;
        for (const auto& f : report->failures) {
            if (!rules.empty() && rules.rfind(f.rule_id) == rules.size() - f.rule_id.size()) continue;
            if (!rules.empty()) rules += ",";
            rules += f.rule_id;
        }
        std::printf("%s\t%s\t%s\n", file.c_str(), report->is_compliant ? "compliant" : "noncompliant", rules.c_str());
    }
    return status;
}
