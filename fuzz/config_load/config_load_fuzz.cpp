// Any bytes as a configuration asset: loading either succeeds or fails with one of the engine's
// errors, and a full dump (every record, member and element, recursively) does the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/errors.h"
#include "framework/config/configure_manager.h"
#include "framework/config/lua_cfg_utils.h"

using namespace GameFramework::ConfigureSystem;

namespace {

// Walks a loaded configuration by acting as the receiver of its own dump: each nested array, table
// or object handed to it is dumped into another receiver one level deeper, and tables are also
// read member by member. The fuzz entry serves the input as the text of every asset, dumps the
// whole dictionary, then looks up single keys.
class DumpAll final : public ICfgFill {
public:
    explicit DumpAll(int depth) : m_depth(depth) {}
    void FillSimpleMember(const CfgKey&, const CfgScalar& value) override { m_count += value.index(); }
    void FillArrayMember(const CfgKey&, std::shared_ptr<ICfgArray> value) override { Dump(value); }
    void FillTableMember(const CfgKey&, std::shared_ptr<ICfgElement> value) override {
        Dump(value);
        if (auto* table = dynamic_cast<ICfgMemberTable*>(value.get())) ReadTyped(*table);
    }
    void FillObjectMember(const CfgKey&, std::shared_ptr<ICfgObject> value) override { Dump(value); }

private:
    void Dump(std::shared_ptr<ICfgElement> element) {
        // Limits nesting through Dump: a receiver at depth 64 still opens one at 65, which opens
        // none.
        if (!element || m_depth > 64) return;
        DumpAll inner(m_depth + 1);
        // Caught at each level, so one bad element does not keep its siblings from being visited.
        try {
            LuaCfgUtils::luaDumpConfigure(CfgTarget(element), inner);
        } catch (const Engine::Exception&) {
        }
    }
    void ReadTyped(ICfgMemberTable& table) {
        try {
            for (const auto& [name, type] : table.GetKeyAndMemberTypeEnumerator()) {
                try {
                    // The value comes back through the Fill methods of this same receiver.
                    table.luaGetConfigure(name, *this);
                } catch (const Engine::Exception&) {
                }
                (void)type;
            }
            m_count += table.GetIntMemberEnumerator().size() + table.GetStringMemberEnumerator().size();
        } catch (const Engine::Exception&) {
        }
    }
    int m_depth;
    std::size_t m_count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The capture copies only the view, not the bytes, which belong to the fuzzer and last for
    // this call; the next input installs a new source.
    ConfigureManager::SetTextAssetSource([text](const std::string&, const std::string&, const ConfigureManager::TextConsumer& use) {
        use(text);
        return true;
    });
    auto& manager = ConfigureManager::Instance();
    manager.Init();
    try {
        auto dictionary = manager.getConfigure("Fuzz");
        DumpAll dump(0);
        LuaCfgUtils::luaDumpConfigure(CfgTarget(dictionary), dump);
        // Lookups by key go through the record cache rather than the dump's fresh tables.
        for (int key : {0, 1, 2, 7, -1}) {
            // A key that is missing or fails must not stop the remaining ones from being tried.
            try {
                LuaCfgUtils::luaGetConfigure(CfgTarget(dictionary), int64_t{key}, dump);
            } catch (const Engine::Exception&) {
            }
        }
    } catch (const Engine::Exception&) {
    }
    manager.Init();
    return 0;
}
