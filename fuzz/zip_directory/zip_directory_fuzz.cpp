// The package reader's central directory and local headers over hostile archive bytes.
#include <cstdint>
#include <cstddef>

#include "engine/core/errors.h"
#include "engine/io/zip_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine;
    try {
        for (const auto& entry : ReadZipCentralDirectory(data, size)) {
            try {
                const uint64_t at = ZipEntryDataOffset(data, size, entry.localHeaderOffset);
                if (at > size + 0x20000ull) __builtin_trap();  // 30 + 65535 + 65535 past a header inside the file at most
            } catch (const Engine::ZipArchiveError&) {
            }
        }
    } catch (const Engine::Exception&) {
    }
    return 0;
}
