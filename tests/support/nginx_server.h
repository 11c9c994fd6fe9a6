/*
 * Finds an installed nginx, writes it a configuration and keeps it running as a single child
 * process. The constructor repeats TryStart, which picks a port, writes the configuration, spawns
 * nginx and polls until a connection succeeds. Only then is m_pid set, so a positive m_pid means a
 * server that has answered. Tests read the traffic back through Log, which parses the access log
 * in the temporary folder.
 */
#pragma once
// Starts the system's nginx as a real patch host for the life of the object: a generated
// configuration in a temporary folder, a free loopback port, keep-alive, range requests and gzip
// as a static host serves them. Each request is logged as
// "<connection number> <status> <uri> <content encoding or -> <range or ->".
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

// The spawned nginx gets the test's environment.
extern char** environ;

namespace VelmoraTest {

class NginxServer {
public:
    // The fields are kept as text in the order of the log format: "3 206 /a.abws - bytes=100-" is
    // connection 3, status 206, no content encoding and a range from byte 100.
    struct LogLine {
        std::string connection, status, uri, encoding, range;
    };

    // The nginx binary, or empty when it is not installed.
    static std::string Binary() {
        // The first executable candidate wins. The paths are absolute because posix_spawn, unlike
        // posix_spawnp, does not search PATH.
        for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
            if (::access(candidate, X_OK) == 0) return candidate;
        return {};
    }

    explicit NginxServer(std::filesystem::path root) : m_root(std::move(root)) {
        std::filesystem::create_directories(m_root);
        // FreePort lets go of the port before nginx binds it, so another process can take it in
        // between; each new attempt picks a port again.
        for (int attempt = 0; attempt < 5 && m_pid <= 0; ++attempt) TryStart();
        // Each failed attempt has already reaped its child, so throwing here leaves no process
        // behind. The error log carries nginx's own reason.
        if (m_pid <= 0) throw std::runtime_error("nginx did not start: " + ReadAll(m_dir.Path() / "error.log"));
    }
    // The body runs before the members are destroyed, so nginx has ended by the time m_dir removes
    // its folder.
    ~NginxServer() { Stop(); }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    std::vector<LogLine> Log() const {
        std::vector<LogLine> lines;
        std::ifstream in(m_dir.Path() / "access.log");
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            LogLine l;
            // Splits at white space, which fits the log format as nginx writes "-" for an empty
            // value and no column goes missing.
            fields >> l.connection >> l.status >> l.uri >> l.encoding >> l.range;
            lines.push_back(l);
        }
        return lines;
    }

    // After an early stop the log can still be read, as its folder lives as long as the object.
    void Stop() { StopChildProcess(m_pid); }

private:
    static std::string ReadAll(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Binds to port 0, left so by the zeroed address, which makes the kernel choose a free port;
    // getsockname then tells which. Returns 0 when either call fails.
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    // Makes a real connection and drops it at once; on loopback it is refused while nothing
    // listens on the port.
    bool Accepts() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    void TryStart() {
        m_port = FreePort();
        const auto dir = m_dir.Path().string();
        const auto temp = dir + "/temp";
        // With the daemon and the master process off, the spawned pid is the server itself, so the
        // signal and the wait in Stop reach it. The temporary paths are set so that nginx needs no
        // system folders. Of the two listed types only JSON is compressed, and bundles go out as
        // they are. The paths stand unquoted and must hold no spaces or semicolons.
        WriteFile(dir + "/nginx.conf",
                  "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\n"
                  "error_log " + dir + "/error.log warn;\n"
                  "events { worker_connections 256; }\n"
                  "http {\n"
                  "  types { application/json json; application/octet-stream abws; }\n"
                  "  default_type application/octet-stream;\n"
                  "  log_format patch '$connection $status $request_uri $sent_http_content_encoding $http_range';\n"
                  "  access_log " + dir + "/access.log patch;\n"
                  "  client_body_temp_path " + temp + "/body; proxy_temp_path " + temp + "/proxy;\n"
                  "  fastcgi_temp_path " + temp + "/fastcgi; uwsgi_temp_path " + temp + "/uwsgi; scgi_temp_path " + temp + "/scgi;\n"
                  "  sendfile on;\n  keepalive_timeout 60s;\n  keepalive_requests 1000;\n"
                  "  gzip on;\n  gzip_min_length 20;\n  gzip_types application/json;\n"
                  "  server {\n    listen 127.0.0.1:" + std::to_string(m_port) + ";\n    root " + m_root.string() + ";\n  }\n"
                  "}\n");
        // nginx creates the last level of its temporary paths but not their parent.
        std::filesystem::create_directories(temp);
        // The -e option makes errors raised before the configuration is read land in the same log.
        std::vector<std::string> args = {Binary(), "-e", dir + "/error.log", "-p", dir, "-c", dir + "/nginx.conf"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
        // When the time runs out the child is killed and reaped and m_pid stays -1, so the
        // constructor can try again.
        for (int i = 0; i < 500; ++i) {  // up to 5 s
            int status = 0;
            // WNOHANG returns 0 while the child runs. An exit is looked for before connecting
            // because another process that holds the port would accept the connection too.
            if (::waitpid(pid, &status, WNOHANG) == pid) return;  // exited: the port was taken, say
            if (Accepts()) {
                m_pid = pid;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    // Holds the configuration, the logs and nginx's temporary files, apart from m_root, which is
    // what gets served.
    TempDir m_dir;
    std::filesystem::path m_root;
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace VelmoraTest
