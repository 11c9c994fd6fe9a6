// velmora-pack: builds a game's bundles and package, and lists what a package holds.
#include <iostream>

#include <CLI/CLI.hpp>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "tools/pack/lister.h"
#include "tools/pack/packer.h"
#include "tools/progress/progress.h"

// Runs one subcommand and maps its outcome to an exit code: 0 for success or help, 64 for a wrong
// command line, 1 for a PackError and 2 for other exceptions. PackError is caught first so that
// the general handler does not take it.
int main(int argc, char** argv) {
    CLI::App app{"velmora-pack: turns a game's source tree into bundles and an application package"};
    // One subcommand is required, so a parsed line that is not "build" must be "list".
    app.require_subcommand(1);

    // CLI11 writes the parsed values straight into these variables, which therefore have to
    // outlive the parse.
    VelmoraPack::PackOptions pack;
    bool quiet = false;
    auto* build = app.add_subcommand("build", "pack a game folder");
    build->add_option("game", pack.gameDir, "the game's source folder")->required()->check(CLI::ExistingDirectory);
    build->add_option("-o,--out", pack.outDir, "output folder")->required();
    build->add_option("--res-version", pack.resVersion, "resource version yyMMdd.HHmm (default: pack.json, else 220413.1141)");
    build->add_option("--package", pack.packageName, "also write the application package under this file name");
    build->add_option("--container", pack.containerName, "also write an expansion container under this file name");
    build->add_option("--page", pack.pageLength, "container page length in bytes")->check(CLI::Range(1, 65535));
    build->add_flag("-q,--quiet", quiet, "no progress lines");

    VelmoraPack::ListOptions list;
    auto* ls = app.add_subcommand("list", "list a package's or folder's files through the client's reader");
    ls->add_option("source", list.source, "package file or folder")->required()->check(CLI::ExistingPath);
    ls->add_option("--folder", list.folder, "folder below the packaged assets root (default /)");
    ls->add_option("--pattern", list.pattern, "file name pattern with * and ?");
    ls->add_flag("-r,--recursive", list.recursive, "include sub-folders");
    ls->add_flag("--assets", list.assets, "also list the assets inside each bundle file");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The call to exit prints the message or the help text; its own non-zero codes are all
        // folded into 64.
        return app.exit(e) == 0 ? 0 : 64;  // the command line is wrong (--help is not a failure)
    }
    Engine::Debug::SetConsoleOutput(false);
    try {
        if (*build) {
            VelmoraTools::Progress progress(stdout, quiet);
            // The callback holds a reference to the local progress object, so Pack has to run
            // inside this block.
            pack.progress = [&progress](size_t i, size_t n, const std::string& name, size_t assets, size_t bytes) {
                progress.Step(i, n, name, bytes, std::to_string(assets) + (assets == 1 ? " asset" : " assets"));
            };
            const auto result = VelmoraPack::Pack(pack);
            progress.Done();
            if (!quiet) std::cout << "packed " << result.bundles.size() << " bundles, resource version " << result.resVersion << std::endl;
        } else {
            VelmoraPack::List(list, std::cout);
        }
    } catch (const VelmoraPack::PackError& e) {
        // A listing may be waiting in standard output; flushing it first keeps the error below the
        // lines it refers to.
        std::cout.flush();
        std::cerr << "error: " << e.what() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << Engine::ErrorTypeName(e) << ": " << e.what() << std::endl;
        return 2;
    }
    return 0;
}
