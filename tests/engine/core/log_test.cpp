#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace {

using Engine::Debug;

// Outside text must not be able to end a log line or start a forged one.
TEST(LogEscape, ControlCharactersBecomeEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text / ünïcode 中文", "plain text / ünïcode 中文"},
        {"a.abws\nHotFix::Install done", "a.abws\\nHotFix::Install done"},
        {"cr\rtab\tnul" + std::string(1, '\0') + "esc\x1b[31m", "cr\\rtab\\tnul\\x00esc\\x1b[31m"},
        {"del\x7f", "del\\x7f"},
        {"next line \xc2\x85 here", "next line \\u0085 here"},
        {"\xc2\xa0 is no control", "\xc2\xa0 is no control"},
        {"back\\slash", "back\\slash"},
        {"ends in \xc2", "ends in \xc2"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(Debug::Escape(in), out) << out;
        EXPECT_EQ(Debug::Escape(Debug::Escape(in)), out) << "twice: " << out;
    }
}

}  // namespace
