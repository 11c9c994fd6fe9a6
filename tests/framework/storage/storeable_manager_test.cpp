/*
 * Drives StoreableManager's save and load calls against real files and checks exact bytes, thrown
 * errors and log lines. The Storage fixture gives each test a temporary root and the user id
 * "default", so key "keep" lands at root/default/keep. Synchronous calls throw to the caller,
 * while background saves turn failures into log lines. What a background save reports arrives
 * through the worker pool and the main thread queue, so tests call Settle before they read the
 * log. The small record types supply field orders and values whose written form is known in
 * advance.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "framework/core/singleton.h"
#include "framework/storage/storeable_manager.h"

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using namespace GameFramework::StoreableSystem;

// The declared order is not alphabetical, so the expected text tells declaration order (name,
// cells, scale) from sorted order (cells, name, scale).
struct MapRecord {
    std::string name;
    std::vector<int> cells;
    float scale = 1;
    VELMORA_RECORD_TYPE(MapRecord)
};
// The order of the Field calls has to match the expected JSON. The Records test looks this type up
// both as "MapRecord" and by the full name given here.
VELMORA_DEFINE_RECORD(MapRecord, "Test.MapRecord") {
    type.Field("name", &MapRecord::name).Field("cells", &MapRecord::cells).Field("scale", &MapRecord::scale);
}

// Members in alphabetical order: the order the save files of records had before records were
// written in declaration order.
struct SortedInner {
    std::string k;
    double v = 0;
    VELMORA_RECORD_TYPE(SortedInner)
};
VELMORA_DEFINE_RECORD(SortedInner, "Test.SortedInner") { type.Field("k", &SortedInner::k).Field("v", &SortedInner::v); }
struct SortedRecord {
    std::vector<int64_t> a;
    bool b = false;
    std::vector<SortedInner> c;
    std::string d;
    int e = 0;
    VELMORA_RECORD_TYPE(SortedRecord)
};
VELMORA_DEFINE_RECORD(SortedRecord, "Test.SortedRecord") {
    type.Field("a", &SortedRecord::a).Field("b", &SortedRecord::b).Field("c", &SortedRecord::c).Field("d", &SortedRecord::d)
        .Field("e", &SortedRecord::e);
}

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened gives
// an empty string instead of an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Storage : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first Manager() call of the test, so that no manager state carries
        // over from the test before.
        GameFramework::ResetSingletonsForTests();
        // Process id and test name keep parallel runs and different tests apart. A folder left by
        // an earlier run under the same name is cleared before use.
        m_root = fs::temp_directory_path() /
                 ("velmora-storage-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        StoreableManager::SetSaveDataPath(m_root.string() + "/");
        StoreableManager::saveUserId = "default";
        Engine::MainThread::BindToCurrentThread();
        Engine::Debug::SetConsoleOutput(false);
        // The callback captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed. The lock allows for messages logged from worker threads.
        m_listener = Engine::Debug::AddLogListener([this](const std::string& message, const std::string&, Engine::LogType type) {
            std::lock_guard lock(m_logMutex);
            log.push_back(std::string(Engine::Debug::TypeName(type)) + ": " + message);
        });
    }
    // The order matters: writers finish first, then their completions run while the listener still
    // exists, and the folder goes last so that no worker can still be writing into it.
    void TearDown() override {
        Engine::WorkerPool::WaitIdle();
        Engine::MainThread::Deliver();
        Engine::Debug::RemoveLogListener(m_listener);
        Engine::Debug::SetConsoleOutput(true);
        fs::remove_all(m_root);
    }
    // Lets background writes finish and their completions run, as the next frame would.
    void Settle() {
        // Waiting comes first because a completion is queued only once its write is done;
        // delivering first would miss writes still running.
        Engine::WorkerPool::WaitIdle();
        Engine::MainThread::Deliver();
    }
    // Returns a copy taken under the lock, so a test can walk it while more lines arrive.
    std::vector<std::string> Log() {
        std::lock_guard lock(m_logMutex);
        return log;
    }
    std::vector<std::string> FolderEntries(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted for comparison.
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

// Mixes a string key with integer key 1 to cover both halves of the file format: "level" goes to
// "_hashmap" and key 1 to "_array".
std::shared_ptr<SaveTable> Progress(int level) {
    auto t = SaveTable::New();
    t->Set("level", level);
    t->Set(int64_t{1}, "first");
    return t;
}

TEST_F(Storage, SaveAndLoadUnderTheUserFolder) {
    // With no key the save goes to the default file name, GameSave.txt.
    Manager().SaveJson(std::nullopt, *Progress(3));
    const fs::path file = m_root / "default" / "GameSave.txt";
    EXPECT_EQ(ReadFile(file), R"({"_array":["first"],"_hashmap":{"level":3}})");
    EXPECT_EQ(Log(), std::vector<std::string>{"Log: Save file: " + file.string()});
    // The two tables are built separately, so this equality has to compare contents, not pointers.
    EXPECT_EQ(SaveValue(Manager().LoadJson(std::nullopt)), SaveValue(Progress(3)));

    StoreableManager::saveUserId = "u42";
    EXPECT_EQ(Manager().LoadJson(std::nullopt), nullptr);  // nothing saved for this user yet
    Manager().SaveJson(std::string("slot1"), *Progress(9));
    EXPECT_TRUE(fs::exists(m_root / "u42" / "slot1"));
    EXPECT_EQ(Manager().LoadJson(std::string("slot1"))->Get(SaveKey("level")), SaveValue(9));
    EXPECT_EQ(FolderEntries(m_root / "u42"), std::vector<std::string>{"slot1"});  // no temporary files left
}

TEST_F(Storage, KeysStayInsideTheSaveFolder) {
    // "a/../../b" starts inside the user folder but ends beside it: a, back to the user folder, up
    // to the root, then b.
    for (const char* key : {"../escape", "/etc/passwd", "a/../../b", ""})
        EXPECT_THROW(Manager().SaveJson(std::string(key), *Progress(1)), Engine::ArgumentError) << key;
    // The user id is part of the path too, so it is checked even when the key is left out.
    StoreableManager::saveUserId = "../other";
    EXPECT_THROW(Manager().LoadJson(std::nullopt), Engine::ArgumentError);
    EXPECT_FALSE(fs::exists(m_root.parent_path() / "other"));
}

TEST_F(Storage, CorruptFileFailsTheLoadAndStaysAsItIs) {
    const fs::path file = Manager().GetSavePath(std::string("broken"));
    // Cut off before its two closing braces, as a half-written file would be.
    const std::string junk = "{\"_hashmap\":{\"level\":3";
    // SetUp creates only the root, so the user folder must exist by the time GetSavePath returns.
    // The temporary stream closes at the end of the statement, which puts the bytes in the file
    // before the load.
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
    // 0xC3 opens a two-byte UTF-8 sequence and nothing follows it, so the string has no valid JSON
    // form.
    bad->Set("oops", std::string("\xc3"));
    EXPECT_THROW(Manager().SaveJson(std::string("keep"), *bad), Engine::FormatError);
    EXPECT_EQ(ReadFile(Manager().GetSavePath(std::string("keep"))), before);
}

TEST_F(Storage, BackgroundSavesLandInOrderAndReportOnTheMainThread) {
    // There is no Settle before the load below, so LoadJson must account for saves that are still
    // queued.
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
    // Settling before the check gives a late background write of 30 or 31 the chance to overwrite
    // 40, which must not happen.
    Settle();
    EXPECT_EQ(Manager().LoadJson(std::string("async"))->Get(SaveKey("level")), SaveValue(40));
}

TEST_F(Storage, BackgroundFailuresOnlyReachTheLog) {
    auto loop = SaveTable::New();
    // A table that contains itself has no finite JSON form and is refused with a FormatError.
    loop->Set("me", loop);
    EXPECT_NO_THROW(Manager().SaveJsonAsync(std::string("x"), *loop));
    // Breaks the reference cycle, which would otherwise keep the table alive after the test.
    loop->Set("me", SaveValue());
    fs::create_directories(m_root / "default" / "dir");  // a folder where the file should go
    EXPECT_NO_THROW(Manager().SaveJsonAsync(std::string("dir"), *Progress(1)));
    EXPECT_NO_THROW(Manager().SaveJsonAsync(std::string("../up"), *Progress(1)));
    Settle();
    auto lines = Log();
    ASSERT_EQ(lines.size(), 3u);
    // The log order differs from the call order. The cyclic table and the key outside the folder
    // are refused during their calls, while the failure on "dir" is known only after the
    // background write has run, so it comes last although it was requested second.
    EXPECT_EQ(lines[0].rfind("Error: FormatError in SaveJsonAsync: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Error: ArgumentError in SaveJsonAsync: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Error: IOError in SaveJsonAsync: ", 0), 0u) << lines[2];
}

TEST_F(Storage, Records) {
    Manager().SaveJson(std::string("map_1"), MapRecord{"meadow", {1, 2, 3}, 0.1f});
    // The float is written in its short form, 0.1, not as the widened double 0.10000000149011612.
    EXPECT_EQ(ReadFile(Manager().GetSavePath(std::string("map_1"))), R"({"name":"meadow","cells":[1,2,3],"scale":0.1})");
    auto back = Manager().LoadJson<MapRecord>(std::string("map_1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cells, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(back->scale, 0.1f);
    // A missing file gives an empty result, not an exception.
    EXPECT_FALSE(Manager().LoadJson<MapRecord>(std::string("map_2")));

    Manager().SaveJsonAsync(std::string("map_2"), MapRecord{"hill", {}, 2});
    for (const char* name : {"MapRecord", "Test.MapRecord"}) {
        std::any loaded = Manager().LoadJson(std::string("map_2"), name);
        EXPECT_EQ(std::any_cast<MapRecord>(loaded).name, "hill");
    }
    EXPECT_FALSE(Manager().LoadJson(std::string("none"), "MapRecord").has_value());
    // map_2 exists and loads under its proper name, so the exception here comes from the type
    // name.
    for (const char* name : {"NoSuchType", "Transform"})
        EXPECT_THROW(Manager().LoadJson(std::string("map_2"), name), Engine::ArgumentError) << name;

    // A member of the wrong type fails the load, names the file and the member, and keeps the file.
    const fs::path bad = Manager().GetSavePath(std::string("map_3"));
    std::ofstream(bad) << R"({"name":"x","cells":[1,"2"]})";
    try {
        Manager().LoadJson<MapRecord>(std::string("map_3"));
        ADD_FAILURE();
    } catch (const Engine::FormatError& e) {
        // The index counts from zero: cells[1] is the second element, the string "2".
        EXPECT_EQ(std::string(e.what()), "Save file " + bad.string() +
                                             R"( cannot be read: MapRecord.cells[1]: expected an integer, got "2")");
    }
    EXPECT_EQ(ReadFile(bad), R"({"name":"x","cells":[1,"2"]})");

    // A record JSON cannot hold fails before the file is touched.
    EXPECT_THROW(Manager().SaveJson(std::string("map_1"), MapRecord{"x", {}, INFINITY}), Engine::FormatError);
    // 0xFF never occurs in UTF-8. The background call logs the refusal where the synchronous call
    // above throws, which is why exactly one matching line is counted below.
    Manager().SaveJsonAsync(std::string("map_1"), MapRecord{"\xff", {}, 1});
    Settle();
    EXPECT_EQ(ReadFile(Manager().GetSavePath(std::string("map_1"))), R"({"name":"meadow","cells":[1,2,3],"scale":0.1})");
    const auto lines = Log();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.rfind("Error: FormatError in SaveJsonAsync: A save file cannot hold this record: MapRecord: ", 0) == 0;
              }),
              1);
}

// Save files keep their bytes: a Lua table as before, a record as nlohmann's writer made it when
// its members are declared in that order, and a record file written in any member order loads.
TEST_F(Storage, SaveFilesKeepTheirBytes) {
    auto table = SaveTable::New();
    table->Set(int64_t{1}, "a");
    // Stays a floating value in the file, written 2.0 and not 2.
    table->Set(int64_t{2}, 2.0);
    table->Set("name", "x\n\"y\" \u00e9\u4e2d");
    // Keys 1 and 2 form the array; 10 leaves a gap, so it goes to "_hashmap" under the string key
    // "10".
    table->Set(int64_t{10}, int64_t{-5});
    // An empty table is written with an empty "_hashmap" and no "_array".
    table->Set("sub", SaveTable::New());
    Manager().SaveJson(std::string("table"), *table);
    EXPECT_EQ(ReadFile(Manager().GetSavePath(std::string("table"))),
              "{\"_array\":[\"a\",2.0],\"_hashmap\":{\"name\":\"x\\n\\\"y\\\" \u00e9\u4e2d\",\"10\":-5,\"sub\":{\"_hashmap\":{}}}}");

    // The values probe the writer: 2^40 needs more than 32 bits, the strings hold a tab, a control
    // character, a quote and a backslash that need escaping, and the empty key text must survive.
    const SortedRecord record{{-1, int64_t{1} << 40}, true, {{"m\t\u00e9", 2.5}, {"", -0.125}}, "\x01\"/\\", -42};
    // nlohmann::json sorts object keys, so its dump can match the record byte for byte only
    // because SortedRecord and SortedInner declare their members alphabetically.
    const nlohmann::json before = {{"a", record.a},
                                   {"b", record.b},
                                   {"c", {{{"k", "m\t\u00e9"}, {"v", 2.5}}, {{"k", ""}, {"v", -0.125}}}},
                                   {"d", record.d},
                                   {"e", record.e}};
    Manager().SaveJson(std::string("record"), record);
    EXPECT_EQ(ReadFile(Manager().GetSavePath(std::string("record"))), before.dump());

    // Members are matched by name, so this alphabetical order loads as well. The long number is
    // 0.1f widened to double, and narrowing it gives the same float back.
    std::ofstream(Manager().GetSavePath(std::string("old"))) << R"({"cells":[4],"name":"old","scale":0.10000000149011612})";
    auto old = Manager().LoadJson<MapRecord>(std::string("old"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->name, "old");
    EXPECT_EQ(old->scale, 0.1f);
}

}  // namespace
