/*
 * Runs the protoc found on PATH as a child process to encode text to binary, decode binary to
 * text, or decode without a schema, so tests can compare its results with our runtime. Each run
 * writes its input to a file in a fresh temporary folder, spawns protoc with standard input,
 * output and error redirected to files there, and waits for it. A failure throws with protoc's
 * error text; otherwise the output file's contents are returned and the folder is removed. A
 * schema is looked up in the test data folder, or in its own folder when its path is absolute.
 */
#include "ProtocPeer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path findProtoc() {
  const char* path = std::getenv("PATH");
  // When PATH is unset, /usr/bin and /bin are searched.
  std::string entries = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The condition allows start == size, so an empty last entry after a trailing ':' is still
  // tried, as "protoc" relative to the working folder.
  while (start <= entries.size()) {
    const std::size_t end = entries.find(':', start);
    const fs::path candidate = fs::path(entries.substr(start, end - start)) / "protoc";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  throw std::runtime_error("protoc not found on PATH: install Debian's protobuf-compiler (scripts/bootstrap does)");
}

// The folder of peer.proto: from the test environment, else beside this source file.
fs::path schemaFolder() {
  // VELL_SOURCE_DIR takes precedence over the path this file was compiled from.
  if (const char* source = std::getenv("VELL_SOURCE_DIR")) return fs::path(source) / "ProtocolBuffers2/tests/data";
  return fs::path(__FILE__).parent_path() / "data";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder that removes itself.
struct TemporaryFolder {
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "pb-peer-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern then holds the folder's name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
  }
  ~TemporaryFolder() {
    // The error code is discarded so that removal never throws from the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Runs protoc with `arguments`, the input on standard input, and answers its standard output.
std::string runProtoc(const std::vector<std::string>& arguments, const std::string& input) {
  const fs::path protoc = findProtoc();
  TemporaryFolder folder;
  const fs::path in = folder.path / "in", out = folder.path / "out", err = folder.path / "err";
  {
    std::ofstream file(in, std::ios::binary);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 0, 1 and 2 are opened on the three files in the child only.
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{protoc.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv needs mutable char pointers, so it points into the strings of `all`, which outlive the
  // spawn.
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, protoc.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + protoc.string());
  int status = 0;
  // A wait interrupted by a signal is retried until it returns the child's status.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A crash or a non-zero exit throws with whatever protoc wrote to standard error.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("protoc failed: " + readFile(err));
  }
  return readFile(out);
}

std::vector<std::string> schemaArguments(const std::string& mode, const std::string& messageType,
                                         const std::string& schema) {
  // An absolute schema path names a schema of another folder (another library's tests).
  const fs::path folder = fs::path(schema).is_absolute() ? fs::path(schema).parent_path() : schemaFolder();
  if (!fs::exists(folder / schema)) throw std::runtime_error(schema + " not found in " + folder.string());
  // With an absolute schema, folder / schema is the schema path itself, because appending an
  // absolute path replaces the left side.
  return {"--" + mode + "=" + messageType, "--proto_path=" + folder.string(), (folder / schema).string()};
}

}  // namespace

std::string ProtocDecodeRaw(const platform::Bytes& bytes) {
  // --decode_raw needs no schema and prints fields by number only.
  return runProtoc({"--decode_raw"}, platform::stringFromBytes(bytes));
}

std::string ProtocDecode(const std::string& messageType, const platform::Bytes& bytes, const std::string& schema) {
  return runProtoc(schemaArguments("decode", messageType, schema), platform::stringFromBytes(bytes));
}

platform::Bytes ProtocEncode(const std::string& messageType, const std::string& text, const std::string& schema) {
  return platform::bytesFromString(runProtoc(schemaArguments("encode", messageType, schema), text));
}
