// velmora-patch: publishes a resource build as a new version of a patch server tree.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "engine/core/errors.h"
#include "engine/files/file_io.h"
#include "framework/hotfix/asset_utilities.h"
#include "tools/patch/patch_builder.h"

int main(int argc, char** argv) {
    CLI::App cli{"Publishes a resource build as a new resource version of a patch server tree."};
    Velmora::Patch::PatchOptions options;
    std::string keyFile;
    bool quiet = false;
    cli.add_option("--tree", options.tree, "The published tree (updated in place; created when missing)")->required();
    cli.add_option("--resources", options.resources, "The new resource build, laid out as in the update folder")->required();
    cli.add_option("--res-version", options.resVersion, "The new resource version, yyMMdd.HHmm (default: now)");
    cli.add_option("--app-version", options.appVersion, "The application version the patch is for")->capture_default_str();
    cli.add_option("--platform", options.platform, "Platform code: 11 Android, 8 iPhone")->capture_default_str();
    cli.add_option("--app-url", options.appUrl, "Where this application version's package is obtained");
    cli.add_option("--sign-key", keyFile, "Ed25519 private key (PEM) to sign the version records with");
    cli.add_flag("--quiet", quiet, "No progress lines");
    CLI11_PARSE(cli, argc, argv);

    try {
        if (options.resVersion.empty()) options.resVersion = Game::Hotfix::AssetUtilities::GetNewResVersion();
        if (!keyFile.empty()) options.privateKeyPem = Engine::Files::ReadAllText(keyFile);
        auto summary = Velmora::Patch::BuildPatch(options, [quiet](int i, int n, const std::string& name, bool changed) {
            if (!quiet) std::printf("[%d/%d] %s %s\n", i, n, changed ? "changed  " : "unchanged", name.c_str());
        });
        std::printf("published %s for app %s: %d files, %d changed (%lld bytes)%s\n", options.resVersion.c_str(),
                    options.appVersion.c_str(), summary.files, summary.changed, summary.changedBytes,
                    options.privateKeyPem.empty() ? "" : ", signed");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-patch: %s: %s\n", Engine::ErrorTypeName(e), e.what());
        return 1;
    }
}
