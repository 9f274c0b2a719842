// pbgen: turns schema files into the constant descriptor tables and typed accessors of generated
// messages for the ProtocolBuffers2 runtime.
//
//   pbgen --out <folder> [-I <import folder>]... [--depfile <file>] <schema>...
//
// Each schema's path below the first import folder that holds it (its own folder when none is
// given) names its outputs: "a/b.pbschema" becomes <folder>/a/b.pb.h and <folder>/a/b.pb.cpp, and
// other schemas import it as "a/b.pbschema". Files whose content would not change are left alone.
// The depfile lists every schema read, for the build's dependency tracking.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "emitter.h"
#include "model.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  fs::path out;
  std::vector<std::string> importDirectories;
  fs::path depfile;
  std::vector<fs::path> schemas;
};

constexpr const char* kUsage = "usage: pbgen --out <folder> [-I <import folder>]... [--depfile <file>] <schema>...\n";

// A command line it cannot run: the problem, the usage and exit 64 (EX_USAGE).
[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "pbgen: " << problem << "\n" << kUsage;
  std::exit(64);
}

Options parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(argument + " needs a value");
      return argv[++i];
    };
    if (argument == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (argument == "--out") {
      options.out = value();
    } else if (argument == "-I") {
      options.importDirectories.push_back(fs::absolute(value()).lexically_normal().string());
    } else if (argument == "--depfile") {
      options.depfile = value();
    } else if (!argument.empty() && argument[0] == '-') {
      usage("unknown option " + argument);
    } else {
      options.schemas.push_back(fs::absolute(argument).lexically_normal());
    }
  }
  if (options.out.empty()) usage("--out is required");
  if (options.schemas.empty()) usage("no schema given");
  return options;
}

// The schema's path below the first import folder that holds it.
std::string importPath(const fs::path& schema, std::vector<std::string>& importDirectories) {
  if (importDirectories.empty()) importDirectories.push_back(schema.parent_path().string());
  for (const std::string& folder : importDirectories) {
    const fs::path relative = schema.lexically_relative(folder);
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  }
  usage(schema.string() + " lies in none of the import folders");
}

// Writes the file unless it already holds exactly this text.
void writeIfChanged(const fs::path& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == text) return;
    }
  }
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string escapeForDepfile(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parseArguments(argc, argv);
  try {
    std::vector<std::string> paths;
    for (const fs::path& schema : options.schemas) paths.push_back(importPath(schema, options.importDirectories));
    pbgen::SchemaSet schemas(options.importDirectories);
    std::vector<fs::path> outputs;
    for (const std::string& path : paths) {
      const pbgen::FileModel& file = schemas.load(path);
      const pbgen::GeneratedFile generated = pbgen::emitFile(file);
      const fs::path header = options.out / file.headerPath;
      fs::path source = header;
      source.replace_extension(".cpp");
      writeIfChanged(header, generated.header);
      writeIfChanged(source, generated.source);
      outputs.push_back(fs::absolute(header));
    }
    if (!options.depfile.empty()) {
      std::string text = escapeForDepfile(outputs.front().string()) + ":";
      for (const std::string& read : schemas.filesRead()) {
        text += ' ';
        text += escapeForDepfile(read);
      }
      writeIfChanged(options.depfile, text + "\n");
    }
  } catch (const pbgen::SchemaError& error) {
    std::cerr << error.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "pbgen: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
