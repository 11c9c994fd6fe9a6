// Save data from scripts: Lua tables through StoreableManager and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "framework/core/singleton.h"
#include "framework/storage/storeable_lua.h"
#include "framework/storage/storeable_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace GameFramework::StoreableSystem;

// Each test gets its own save folder, a Lua environment with the manager under the global S, and a
// list of the log messages.
class StorageLua : public ::testing::Test {
protected:
    void SetUp() override {
        GameFramework::ResetSingletonsForTests();
        // One folder per process: the same test of another build running at once must not share it.
        m_root = fs::temp_directory_path() / ("velmora-storage-lua-" + std::to_string(::getpid()) + "-" +
                                              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        // The root is passed with its closing slash. Files then lie under root, user and key, such
        // as "default/holes".
        StoreableManager::SetSaveDataPath(m_root.string() + "/");
        // The user id is static and one test changes it to "p2", so it is set again for each test.
        StoreableManager::saveUserId = "default";
        RegisterLuaClasses();
        env = std::make_unique<Engine::LuaEnv>();
        // The function reads env at the time of the call, so it must be cleared before env is
        // destroyed.
        SetLuaEnvironment([this] { return env.get(); });
        // The test's thread plays the main thread, so work posted there runs when the test calls
        // Deliver.
        Engine::MainThread::BindToCurrentThread();
        Engine::Debug::SetConsoleOutput(false);
        m_listener = Engine::Debug::AddLogListener(
            [this](const std::string& message, const std::string&, Engine::LogType) { log.push_back(message); });
        env->DoString("S = CS.GameFramework.StoreableSystem.StoreableManager");
    }
    void TearDown() override {
        // Background saves finish first, then what they posted is delivered, while the listener,
        // the environment and the folder still exist. Taking those down earlier would let late
        // work reach something already gone.
        Engine::WorkerPool::WaitIdle();
        Engine::MainThread::Deliver();
        Engine::Debug::RemoveLogListener(m_listener);
        Engine::Debug::SetConsoleOutput(true);
        SetLuaEnvironment(nullptr);
        env.reset();
        fs::remove_all(m_root);
    }
    // Gives the first result as text, or "" when the code returns nothing. A Lua error is not
    // caught here and fails the test.
    std::string Run(const std::string& code) {
        auto results = env->DoString(code);
        return results.empty() ? std::string() : results[0].As<std::string>();
    }
    // Returns fixed text when nothing is thrown, so a test can also check that a call succeeds.
    std::string ErrorOf(const std::string& code) {
        try {
            env->DoString(code);
        } catch (const Engine::LuaError& e) {
            return e.Message();
        }
        return "(no error)";
    }
    // ordered_json keeps the order of the file, which the tests check along with the values.
    nlohmann::ordered_json File(const fs::path& path) {
        std::ifstream in(path);
        return nlohmann::ordered_json::parse(in);
    }

    std::unique_ptr<Engine::LuaEnv> env;
    fs::path m_root;
    std::vector<std::string> log;

private:
    int m_listener = 0;
};

TEST_F(StorageLua, TablesRoundTrip) {
    // A nil key saves under the default name "GameSave.txt". Function values and keys that are
    // floats or booleans are left out without an error, which leaves seven entries besides the
    // array.
    Run(R"(S.Instance:SaveJson(nil, {"a", "b", name = "x", [10] = 5, sub = {}, [0] = 1, [-3] = 2, f = 2.0, i = 2,
                                      fn = function() end, [1.5] = "float key", [true] = "bool key"}))");
    auto json = File(m_root / "default" / "GameSave.txt");
    EXPECT_EQ(json.begin().key(), "_array");
    EXPECT_EQ(json["_array"], nlohmann::ordered_json::parse(R"(["a","b"])"));
    auto& hashmap = json["_hashmap"];
    EXPECT_EQ(hashmap.size(), 7u);  // name, 10, sub, 0, -3, f, i
    EXPECT_EQ(hashmap["10"], 5);
    EXPECT_EQ(hashmap["-3"], 2);
    EXPECT_EQ(hashmap["sub"].dump(), R"({"_hashmap":{}})");
    EXPECT_TRUE(hashmap["f"].is_number_float());

    // math.type shows that 2.0 came back as a float and 2 as an integer, although Lua treats them
    // as equal.
    EXPECT_EQ(Run(R"(
        local t = S.Instance:LoadJson(nil)
        return string.format("%s %s %s %d %d %d %s %s %s %s", t[1], t[2], t.name, t[10], t[0], t[-3],
            math.type(t.f), math.type(t.i), tostring(t.fn), type(t.sub))
    )"),
              "a b x 5 1 2 float integer nil table");
    // A key without a file gives nil, not an error.
    EXPECT_EQ(Run("return tostring(S.Instance:LoadJson('missing'))"), "nil");
}

// {1, nil, 3} has length 3: "_array" holds all three with a null, and the hole comes back as a hole
// (the loaded table's length is 3 again, so a second save writes the same file).
TEST_F(StorageLua, ArraysWithHolesKeepTheirLength) {
    Run(R"(S.Instance:SaveJson("holes", {1, nil, 3, sub = {nil, nil, "c"}}))");
    const fs::path file = m_root / "default" / "holes";
    const auto saved = File(file);
    EXPECT_EQ(saved["_array"].dump(), "[1,null,3]");
    // Leading holes are kept as well: the only element, "c", stays at index 3.
    EXPECT_EQ(saved["_hashmap"]["sub"].dump(), R"({"_array":[null,null,"c"],"_hashmap":{}})");
    EXPECT_EQ(Run(R"(
        local t = S.Instance:LoadJson("holes")
        S.Instance:SaveJson("again", t)
        return string.format("%d %s %s %s %d %s", #t, t[1], tostring(t[2]), t[3], #t.sub, t.sub[3])
    )"),
              "3 1 nil 3 3 c");
    EXPECT_EQ(File(m_root / "default" / "again"), saved);
}

struct Progress {
    std::string name;
    int level = 1;
    std::vector<int> stars;
    VELMORA_RECORD_TYPE(Progress)
};
// The type is registered as "Test.Progress", while the scripts below ask for it as "Progress".
VELMORA_DEFINE_RECORD(Progress, "Test.Progress") {
    type.Field("name", &Progress::name).Field("level", &Progress::level).Field("stars", &Progress::stars);
}

// LoadJson(key, typeName): the record type reads the file (its defaults fill what the file
// lacks); the script gets the record's members as a table.
TEST_F(StorageLua, LoadsRecordsByTypeName) {
    fs::create_directories(m_root / "default");
    // The file lacks "level", which takes its default of 1, and has "extra", which is no field of
    // the record and is nil for the script. The stars become a Lua table counted from 1.
    std::ofstream(m_root / "default" / "progress") << R"({"name":"meadow","stars":[3,1],"extra":true})";
    EXPECT_EQ(Run(R"(
        local p = S.Instance:LoadJson("progress", "Progress")
        return string.format("%s %d %d,%d %s %s", p.name, p.level, p.stars[1], p.stars[2], tostring(p.extra),
            tostring(S.Instance:LoadJson("none", "Progress")))
    )"),
              "meadow 1 3,1 nil nil");
    EXPECT_NE(ErrorOf(R"(S.Instance:LoadJson("progress", "NoSuchType"))").find("Unknown save record type: NoSuchType"),
              std::string::npos);
    // A member of the wrong type is an error naming the member and the value; the default does not
    // step in.
    std::ofstream(m_root / "default" / "broken") << R"({"name":5})";
    EXPECT_NE(ErrorOf(R"(S.Instance:LoadJson("broken", "Progress"))").find("cannot be read: Progress.name: expected a string, got 5"),
              std::string::npos);
}

TEST_F(StorageLua, UserFolderAndBackgroundSave) {
    // Setting the user id from a script changes the folder for the saves that follow.
    Run(R"(S.saveUserId = "p2"; S.Instance:SaveJsonAsync("slot", {level = 7}))");
    EXPECT_EQ(Run("return S.saveUserId"), "p2");
    // Nothing has waited for the background save yet, so the load must give the new value whether
    // or not the file is already written.
    EXPECT_EQ(Run("return tostring(S.Instance:LoadJson('slot').level)"), "7");
    // The log line is posted to the main thread once the file is written, so the worker has to
    // finish before delivery.
    Engine::WorkerPool::WaitIdle();
    Engine::MainThread::Deliver();
    EXPECT_EQ(log, std::vector<std::string>{"Save file: " + (m_root / "p2" / "slot").string()});
    Run(R"(S.Instance:SaveJson("plain", 42))");
    std::ifstream in(m_root / "p2" / "plain");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "42");
    // A file holding a bare number is valid JSON, but a script loading it gets nil.
    EXPECT_EQ(Run("return tostring(S.Instance:LoadJson('plain'))"), "nil");
}

TEST_F(StorageLua, BadTablesAndFilesAreErrors) {
    EXPECT_NE(ErrorOf("local t = {}; t.me = t; S.Instance:SaveJson('loop', t)").find("cannot contain itself"),
              std::string::npos);
    // The refused save leaves no file behind.
    EXPECT_FALSE(fs::exists(m_root / "default" / "loop"));
    // The background save does not raise the error in the script. It is logged before the call
    // returns, as the next check sees it without waiting for the worker.
    EXPECT_EQ(ErrorOf("local t = {}; t.me = t; S.Instance:SaveJsonAsync('loop', t)"), "(no error)");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("FormatError in SaveJsonAsync: ", 0), 0u) << log[0];
    // A coroutine is refused, whereas a function value is silently left out.
    EXPECT_NE(ErrorOf("S.Instance:SaveJson('co', {c = coroutine.create(print)})").find("thread"), std::string::npos);

    fs::create_directories(m_root / "default");
    // The text is cut off in the middle of the array; the error has to name the full path of the
    // file.
    std::ofstream(m_root / "default" / "bad") << "{\"_array\":[1,";
    EXPECT_NE(ErrorOf("S.Instance:LoadJson('bad')").find((m_root / "default" / "bad").string()), std::string::npos);
}

}  // namespace
