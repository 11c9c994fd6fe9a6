/*
 * Runs the test HTTP server as a child process and reads its files back. HttpTestServer's
 * constructor builds the command line, spawns the process and blocks on a pipe until the child
 * prints its port, so a constructed object has a port to connect to. After that, test and server
 * share only files below the root folder: the fault table goes in, the request and connection logs
 * come out. Stop or the destructor ends the child. The two key helpers shell out to openssl and
 * return the paths of the files they asked for.
 */
#pragma once
// Starts tests/support/patch_server.py as a real server process on loopback for the life of the
// object; makes certificates and signing keys with the openssl tool.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program; it hands the test's own environment on to the
// child.
extern char** environ;

namespace VelmoraTest {

// Ends a server process a test started and reaps it; a pid of -1 or 0 is nothing to stop.
inline void StopChildProcess(pid_t& pid) {
    // To kill, 0 means the caller's whole process group and -1 every process it may signal, so
    // neither may get past this line.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // The wait blocks until the child has gone, so no zombie stays behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Clearing the caller's pid makes a second call do nothing; otherwise it could signal an
    // unrelated process that was given the same number.
    pid = -1;
}

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ServerOptions {
    std::string certFile, keyFile;  // both set: serve TLS
};

class HttpTestServer {
public:
    explicit HttpTestServer(std::filesystem::path root, ServerOptions options = {})
        : m_root(std::move(root)), m_log(m_root / ".requests.log"), m_connections(m_root / ".connections.log") {
        // The folder must exist before the server starts, as its logs and the fault table are
        // placed in it.
        std::filesystem::create_directories(m_root);
        const std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/support/patch_server.py";
        std::vector<std::string> args = {"python3", script, "--root", m_root.string(), "--log", m_log.string(),
                                         "--connections", m_connections.string()};
        // The certificate alone decides on TLS, and the key path is passed along with it
        // unchecked.
        if (!options.certFile.empty()) {
            args.insert(args.end(), {"--cert", options.certFile, "--key", options.keyFile});
            m_scheme = "https";
        }
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        // The child's standard output becomes the pipe's write end, and the child drops the read
        // end, which belongs to the parent.
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        // The pointers refer into the strings of args, so args must be complete before this loop
        // and stay alive until the spawn. The null pointer ends the list.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
        // The parent then closes its own write end. Were it left open, the read below would wait
        // forever on a child that died without printing, as the end of file would never come.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (rc != 0) {
            ::close(pipeFds[0]);
            throw std::runtime_error("cannot start python3");
        }
        FILE* out = ::fdopen(pipeFds[0], "r");
        char line[64] = {};
        // Waits for a first line such as "PORT 40123", which sets m_port to 40123. End of file or
        // other text counts as a failed start.
        if (!out || !std::fgets(line, sizeof line, out) || std::sscanf(line, "PORT %d", &m_port) != 1) {
            if (out) std::fclose(out);
            // A constructor that throws gets no destructor call, so the child must be stopped
            // here.
            Stop();
            throw std::runtime_error("test server did not start");
        }
        std::fclose(out);
    }
    ~HttpTestServer() { Stop(); }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return m_port; }
    std::string BaseUrl() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return BaseUrl() + path; }
    const std::filesystem::path& Root() const { return m_root; }

    // The whole fault table as JSON text: {"/path": {"kind": ...}, ...}.
    void SetFaults(const std::string& json) const { WriteFile(m_root / ".faults.json", json); }
    // Removing a table that is not there is no error.
    void ClearFaults() const { std::filesystem::remove(m_root / ".faults.json"); }

    struct Request {
        std::string path;
        int clientPort = 0;
    };
    // Parses the log anew on each call, in file order; a log that does not exist yet gives an
    // empty list.
    std::vector<Request> Requests() const {
        std::vector<Request> requests;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);) {
            // Splitting at the last space keeps spaces in the path: "/a b.json 51234" gives "/a
            // b.json" and 51234.
            const auto space = line.rfind(' ');
            requests.push_back({line.substr(0, space), std::atoi(line.c_str() + space + 1)});
        }
        return requests;
    }
    std::vector<std::string> RequestedPaths() const {
        std::vector<std::string> paths;
        for (auto& r : Requests()) paths.push_back(r.path);
        return paths;
    }
    void ClearRequestLog() const { std::filesystem::remove(m_log); }
    // Connections accepted so far (a TLS server counts them once the handshake is through).
    int Connections() const {
        std::ifstream in(m_connections);
        int count = 0;
        for (std::string line; std::getline(in, line);) ++count;
        return count;
    }

    void Stop() { StopChildProcess(m_pid); }

private:
    // The order matters: both log paths are built from m_root, which must be initialised first
    // because the constructor's parameter has been moved from.
    std::filesystem::path m_root, m_log, m_connections;
    std::string m_scheme = "http";
    pid_t m_pid = -1;
    int m_port = 0;
};

// A self-signed certificate for 127.0.0.1 made by the openssl tool; returns {cert, key}.
inline std::pair<std::string, std::string> MakeSelfSignedCertificate(const std::filesystem::path& dir) {
    const auto cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // With -nodes the key is written without a passphrase, so the server can load it unattended.
    // The address is also given as a subjectAltName because clients check an IP address against
    // that entry. The paths stand in single quotes and must hold none themselves.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + key +
                                "' -out '" + cert + "' >/dev/null 2>&1";
    if (Run(command) != 0) throw std::runtime_error("openssl could not make a certificate");
    return {cert, key};
}

// An Ed25519 key pair made by the openssl tool; returns {private PEM path, public PEM path}.
inline std::pair<std::string, std::string> MakeEd25519KeyPair(const std::filesystem::path& dir, const std::string& name = "patch") {
    const auto priv = (dir / (name + ".key")).string(), pub = (dir / (name + ".pub")).string();
    // The private key comes first because the public one is derived from it; if the first command
    // fails, the second is not run. With the default name the files are patch.key and patch.pub.
    if (Run("openssl genpkey -algorithm ed25519 -out '" + priv + "' 2>/dev/null") != 0 ||
        Run("openssl pkey -in '" + priv + "' -pubout -out '" + pub + "' 2>/dev/null") != 0)
        throw std::runtime_error("openssl could not make an Ed25519 key");
    return {priv, pub};
}

}  // namespace VelmoraTest
