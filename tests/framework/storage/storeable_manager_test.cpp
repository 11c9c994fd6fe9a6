#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "framework/core/singleton.h"
#include "framework/storage/storeable_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace GameFramework::StoreableSystem;

struct MapRecord {
    std::string name;
    std::vector<int> cells;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(MapRecord, name, cells)

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Storage : public ::testing::Test {
protected:
    void SetUp() override {
        GameFramework::ResetSingletonsForTests();
        m_root = fs::temp_directory_path() /
                 ("velmora-storage-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        StoreableManager::SetSaveDataPath(m_root.string() + "/");
        StoreableManager::saveUserId = "default";
        Engine::MainThread::BindToCurrentThread();
        Engine::Debug::SetConsoleOutput(false);
        m_listener = Engine::Debug::AddLogListener([this](const std::string& message, const std::string&, Engine::LogType type) {
            std::lock_guard lock(m_logMutex);
            log.push_back(std::string(Engine::Debug::TypeName(type)) + ": " + message);
        });
    }
    void TearDown() override {
        Engine::WorkerPool::WaitIdle();
        Engine::MainThread::Deliver();
        Engine::Debug::RemoveLogListener(m_listener);
        Engine::Debug::SetConsoleOutput(true);
        fs::remove_all(m_root);
    }
    // Lets background writes finish and their completions run, as the next frame would.
    void Settle() {
        Engine::WorkerPool::WaitIdle();
        Engine::MainThread::Deliver();
    }
    std::vector<std::string> Log() {
        std::lock_guard lock(m_logMutex);
        return log;
    }
    std::vector<std::string> FolderEntries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    StoreableManager& Manager() { return StoreableManager::Instance(); }

    fs::path m_root;
    std::vector<std::string> log;

private:
    std::mutex m_logMutex;
    int m_listener = 0;
};

std::shared_ptr<SaveTable> Progress(int level) {
    auto t = SaveTable::New();
    t->Set("level", level);
    t->Set(int64_t{1}, "first");
    return t;
}

TEST_F(Storage, SaveAndLoadUnderTheUserFolder) {
    Manager().SaveJson(std::nullopt, *Progress(3));
    const fs::path file = m_root / "default" / "GameSave.txt";
    EXPECT_EQ(ReadFile(file), R"({"_array":["first"],"_hashmap":{"level":3}})");
    EXPECT_EQ(Log(), std::vector<std::string>{"Log: Save file: " + file.string()});
    EXPECT_EQ(SaveValue(Manager().LoadJson(std::nullopt)), SaveValue(Progress(3)));

    StoreableManager::saveUserId = "u42";
    EXPECT_EQ(Manager().LoadJson(std::nullopt), nullptr);  // nothing saved for this user yet
    Manager().SaveJson(std::string("slot1"), *Progress(9));
    EXPECT_TRUE(fs::exists(m_root / "u42" / "slot1"));
    EXPECT_EQ(Manager().LoadJson(std::string("slot1"))->Get(SaveKey("level")), SaveValue(9));
    EXPECT_EQ(FolderEntries(m_root / "u42"), std::vector<std::string>{"slot1"});  // no temporary files left
}

TEST_F(Storage, KeysStayInsideTheSaveFolder) {
    for (const char* key : {"../escape", "/etc/passwd", "a/../../b", ""})
        EXPECT_THROW(Manager().SaveJson(std::string(key), *Progress(1)), Engine::ArgumentError) << key;
    StoreableManager::saveUserId = "../other";
    EXPECT_THROW(Manager().LoadJson(std::nullopt), Engine::ArgumentError);
    EXPECT_FALSE(fs::exists(m_root.parent_path() / "other"));
}

TEST_F(Storage, CorruptFileFailsTheLoadAndStaysAsItIs) {
    const fs::path file = Manager().GetSavePath(std::string("broken"));
    const std::string junk = "{\"_hashmap\":{\"level\":3";
    std::ofstream(file, std::ios::binary) << junk;
    try {
        Manager().LoadJson(std::string("broken"));
        ADD_FAILURE();
    } catch (const Engine::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(file), junk);
    std::ofstream(file, std::ios::binary) << "42";
    EXPECT_EQ(Manager().LoadJson(std::string("broken")), nullptr);  // a plain value is not a table
}

TEST_F(Storage, RefusedSaveLeavesTheOldFile) {
    Manager().SaveJson(std::string("keep"), *Progress(1));
    const std::string before = ReadFile(Manager().GetSavePath(std::string("keep")));
    auto bad = Progress(2);
    bad->Set("oops", std::string("\xc3"));
    EXPECT_THROW(Manager().SaveJson(std::string("keep"), *bad), Engine::FormatError);
    EXPECT_EQ(ReadFile(Manager().GetSavePath(std::string("keep"))), before);
}

TEST_F(Storage, BackgroundSavesLandInOrderAndReportOnTheMainThread) {
    for (int level = 1; level <= 20; ++level) Manager().SaveJsonAsync(std::string("async"), *Progress(level));
    EXPECT_EQ(Manager().LoadJson(std::string("async"))->Get(SaveKey("level")), SaveValue(20));  // the latest wins
    const std::string line = "Log: Save file: " + Manager().GetSavePath(std::string("async")).string();
    Settle();
    auto lines = Log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 20);  // every call is answered
    EXPECT_EQ(FolderEntries(m_root / "default"), std::vector<std::string>{"async"});

    // A synchronous save after a background one is the later save.
    Manager().SaveJsonAsync(std::string("async"), *Progress(30));
    Manager().SaveJsonAsync(std::string("async"), *Progress(31));
    Manager().SaveJson(std::string("async"), *Progress(40));
    Settle();
    EXPECT_EQ(Manager().LoadJson(std::string("async"))->Get(SaveKey("level")), SaveValue(40));
}

TEST_F(Storage, BackgroundFailuresOnlyReachTheLog) {
    auto loop = SaveTable::New();
    loop->Set("me", loop);
    EXPECT_NO_THROW(Manager().SaveJsonAsync(std::string("x"), *loop));
    loop->Set("me", SaveValue());
    fs::create_directories(m_root / "default" / "dir");  // a folder where the file should go
    EXPECT_NO_THROW(Manager().SaveJsonAsync(std::string("dir"), *Progress(1)));
    EXPECT_NO_THROW(Manager().SaveJsonAsync(std::string("../up"), *Progress(1)));
    Settle();
    auto lines = Log();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Error: FormatError in SaveJsonAsync: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Error: ArgumentError in SaveJsonAsync: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Error: IOError in SaveJsonAsync: ", 0), 0u) << lines[2];
}

TEST_F(Storage, Records) {
    StoreableManager::RegisterRecordType<MapRecord>("MapRecord");
    Manager().SaveJson(std::string("map_1"), MapRecord{"meadow", {1, 2, 3}});
    EXPECT_EQ(ReadFile(Manager().GetSavePath(std::string("map_1"))), R"({"cells":[1,2,3],"name":"meadow"})");
    auto back = Manager().LoadJson<MapRecord>(std::string("map_1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cells, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(Manager().LoadJson<MapRecord>(std::string("map_2")));

    Manager().SaveJsonAsync(std::string("map_2"), MapRecord{"hill", {}});
    std::any loaded = Manager().LoadJson(std::string("map_2"), "MapRecord");
    EXPECT_EQ(std::any_cast<MapRecord>(loaded).name, "hill");
    EXPECT_FALSE(Manager().LoadJson(std::string("none"), "MapRecord").has_value());
    EXPECT_THROW(Manager().LoadJson(std::string("map_2"), "NoSuchType"), Engine::ArgumentError);
    std::ofstream(Manager().GetSavePath(std::string("map_3"))) << R"({"name":5})";
    EXPECT_THROW(Manager().LoadJson<MapRecord>(std::string("map_3")), Engine::FormatError);
}

}  // namespace
