// velmora-patch: publishes a resource build as a new version of a patch server tree.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "engine/core/errors.h"
#include "engine/crypto/signature.h"
#include "engine/files/file_io.h"
#include "tools/patch/patch_builder.h"
#include "tools/progress/progress.h"

namespace {
constexpr int kExitUsage = 64;  // the command line is wrong, as for velmora and velmora-pack
}  // namespace

// Returns 0 after publishing or --help, 64 when the command line is wrong and 1 when the work
// itself fails, so scripts can tell these apart.
int main(int argc, char** argv) {
    CLI::App cli{"Publishes a resource build as a new resource version of a patch server tree."};
    Velmora::Patch::PatchOptions options;
    std::string keyFile, serverRoot;
    bool quiet = false;
    // The option pointers are kept because testing them later tells whether the option was given
    // on the command line.
    auto* tree = cli.add_option("--tree", options.tree,
                                "The published tree, served at <patch root>/" + Velmora::Patch::ClientTreePath().generic_string() +
                                    "/ (updated in place; created when missing)");
    auto* root = cli.add_option("--server-root", serverRoot,
                                "The folder served as the patch root: the tree is written below it, where the client asks for it");
    // Both set the same target folder, so giving the two together is a parse error.
    tree->excludes(root);
    cli.add_option("--resources", options.resources,
                   "The packer's output folder (velmora-pack build -o), or its GameRes/ folder of bundles")->required();
    // Left out, it stays empty, and BuildPatch then takes the version the build records.
    cli.add_option("--res-version", options.resVersion, "The new resource version, yyMMdd.HHmm (default: the build's ResVersion.json)");
    cli.add_option("--app-version", options.appVersion, "The application version the patch is for")->capture_default_str();
    cli.add_option("--platform", options.platform, "Platform code: 11 Android, 8 iPhone")->capture_default_str();
    cli.add_option("--app-url", options.appUrl, "Where this application version's package is obtained");
    cli.add_option("--sign-key", keyFile, "Ed25519 private key (PEM) to sign the version records with");
    cli.add_flag("-q,--quiet", quiet, "No progress lines");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e) == 0 ? 0 : kExitUsage;  // --help is not a failure
    }
    // Either option will do, so neither can be marked required; the case where both are missing
    // has to be caught here.
    if (!*tree && !*root) {
        std::fprintf(stderr, "velmora-patch: give --server-root (the folder served as the patch root) or --tree\n");
        return kExitUsage;
    }
    // From here on both options look the same to BuildPatch, which sees only options.tree.
    if (*root) options.tree = std::filesystem::path(serverRoot) / Velmora::Patch::ClientTreePath();

    try {
        if (!keyFile.empty()) {
            options.privateKeyPem = Engine::Files::ReadAllText(keyFile);
            try {
                // Signs an empty message just to test the key and throws the result away.
                // BuildPatch makes the same test but knows only the PEM text; here the message can
                // name the option and the file. Errors other than ArgumentError, such as those
                // from reading the file, go to the outer handler.
                Engine::Crypto::SignEd25519(options.privateKeyPem, {});
            } catch (const Engine::ArgumentError& e) {
                std::fprintf(stderr, "velmora-patch: --sign-key %s: %s in PEM (make one with: openssl genpkey -algorithm ed25519 -out patch.key)\n",
                             keyFile.c_str(), e.what());
                return 1;
            }
        }
        // The elapsed time shown on the bar counts from this construction, so it belongs right
        // before the work.
        VelmoraTools::Progress progress(stdout, quiet);
        // BuildPatch counts files from 1, as Step expects, so the index passes through unchanged.
        // The lambda may hold progress by reference because BuildPatch calls it only while
        // running.
        auto summary = Velmora::Patch::BuildPatch(options, [&progress](int i, int n, const std::string& name, long long bytes, bool changed) {
            progress.Step(static_cast<std::size_t>(i), static_cast<std::size_t>(n), name, static_cast<std::uint64_t>(bytes),
                          changed ? "changed" : "unchanged");
        });
        // Ends the bar's line first; otherwise the summary would be printed on the same line as
        // the bar.
        progress.Done();
        // The first number counts the files in the version, the second only those copied into its
        // folder. With 40 bundles of which 3 differ, it prints 40 files, 3 changed, and the size
        // of those 3.
        std::printf("published %s for app %s: %d files, %d changed (%s)%s\n", summary.resVersion.c_str(), options.appVersion.c_str(),
                    summary.files, summary.changed, VelmoraTools::Progress::Bytes(static_cast<std::uint64_t>(summary.changedBytes)).c_str(),
                    options.privateKeyPem.empty() ? "" : ", signed");
        // Where the client looks: a tree served anywhere else is never found.
        if (*root)
            std::printf("serve %s and give the client its URL as the patch root (velmora run --patch-root <URL>)\n", serverRoot.c_str());
        else
            std::printf("clients ask for <patch root>/%s/VersionList.json: serve %s there and give them the patch root (velmora run --patch-root <URL>)\n",
                        Velmora::Patch::ClientTreePath().generic_string().c_str(), options.tree.string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-patch: %s: %s\n", Engine::ErrorTypeName(e), e.what());
        return 1;
    }
}
