// modelgen: writes a synthetic model file (ModelGenerator.h).
//
//   modelgen [--scale F] [--packages N] [--classes N] [--attributes N] [--operations N]
//            [--associations N] [--dependencies N] [--states N] [--seed N] OUT.json
//
// Without options it writes the benchmark's reference model; --scale multiplies its packages,
// associations and dependencies, and the other options then set one figure each.
#include "ModelGenerator.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const char kUsage[] =
    "usage: modelgen [--scale F] [--packages N] [--classes N] [--attributes N] [--operations N]\n"
    "                [--associations N] [--dependencies N] [--states N] [--seed N] OUT.json\n";

int UsageError(const std::string& reason) {
    std::cerr << "modelgen: " << reason << '\n' << kUsage;
    return 2;
}

template <typename Number>
bool Parse(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

} // namespace

int main(int argc, char** argv) {
    simhost::ModelShape shape = simhost::ModelShape::Reference();
    double scale = 1;
    std::string out;
    struct Figure {
        std::string_view option;
        int simhost::ModelShape::*field;
    };
    const Figure figures[] = {{"--packages", &simhost::ModelShape::packages},
                              {"--classes", &simhost::ModelShape::classes},
                              {"--attributes", &simhost::ModelShape::attributes},
                              {"--operations", &simhost::ModelShape::operations},
                              {"--associations", &simhost::ModelShape::associations},
                              {"--dependencies", &simhost::ModelShape::dependencies},
                              {"--states", &simhost::ModelShape::states}};
    std::vector<std::pair<int simhost::ModelShape::*, int>> given;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (!argument.starts_with("--")) {
            if (!out.empty())
                return UsageError("give one output file");
            out = argument;
            continue;
        }
        if (i + 1 == argc)
            return UsageError(std::string(argument) + " needs a value");
        const std::string_view value = argv[++i];
        bool known = false, fits = false;
        if (argument == "--scale") {
            known = true;
            fits = Parse(value, scale) && scale > 0;
        } else if (argument == "--seed") {
            known = true;
            fits = Parse(value, shape.seed);
        }
        for (const Figure& figure : figures) {
            int number = 0;
            if (argument == figure.option) {
                known = true;
                // A model has at least one package, and each package at least one class: the
                // generated protocols, roles and realizations refer to a package's first class.
                const bool atLeastOne = figure.field == &simhost::ModelShape::packages ||
                                        figure.field == &simhost::ModelShape::classes;
                fits = Parse(value, number) && (!atLeastOne || number > 0);
                given.emplace_back(figure.field, number);
            }
        }
        if (!known)
            return UsageError("unknown option \"" + std::string(argument) + "\"");
        if (!fits)
            return UsageError("\"" + std::string(value) + "\" does not fit " + std::string(argument));
    }
    if (out.empty())
        return UsageError("give the output file");
    shape = shape.Scaled(scale);
    for (const auto& [field, number] : given)
        shape.*field = number;

    std::ofstream file(out, std::ios::binary);
    const simhost::ModelCounts counts = simhost::WriteGeneratedModel(shape, file);
    file.close();
    if (!file) {
        std::cerr << "modelgen: cannot write \"" << out << "\"\n";
        return 1;
    }
    std::cout << out << ": " << counts.objects << " objects, " << counts.elements << " elements, "
              << counts.diagrams << " diagrams\n";
    return 0;
}
