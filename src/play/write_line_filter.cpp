// Run at build time: writes the line dialogue's seccomp program, as libseccomp exports it from
// the one list (sandbox_rules.cpp), into a C++ source that the game compiles in, so that the
// game loads it with one system call and builds nothing at start:
//   write_line_filter OUTPUT.cpp
// The program is this machine's architecture's: the build's own, not a cross-compiled target's.
#include <linux/filter.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sandbox_rules.hpp"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

Result<std::vector<sock_filter>> exported(const SeccompFilter& filter) {
  const File file(std::tmpfile(), std::fclose);
  if (!file) return systemFailure("tmpfile");
  if (const int error = seccomp_export_bpf(filter.get(), fileno(file.get())); error < 0)
    return systemFailure("seccomp_export_bpf", -error);
  std::rewind(file.get());
  std::vector<sock_filter> program;
  for (sock_filter insn; std::fread(&insn, sizeof insn, 1, file.get()) == 1;)
    program.push_back(insn);
  if (program.empty()) return Failure{"seccomp_export_bpf wrote no program"};
  return program;
}

std::string source(const std::vector<sock_filter>& program) {
  std::string text =
      "// Written at build time by write_line_filter: libseccomp's own export of the line\n"
      "// dialogue's filter (sandbox_rules.cpp). Not to be edited.\n"
      "#include \"line_filter.hpp\"\n\n"
      "namespace {\nconstexpr sock_filter PROGRAM[] = {\n";
  char line[64];
  for (const sock_filter& insn : program) {
    std::snprintf(line, sizeof line, "    {0x%04x, %u, %u, 0x%08x},\n", insn.code, insn.jt, insn.jf,
                  insn.k);
    text += line;
  }
  return text +
         "};\n}  // namespace\n\n"
         "std::span<const sock_filter> lineFilterProgram() { return PROGRAM; }\n";
}

// Written beside OUTPUT, then renamed onto it: a failed run leaves no half program behind.
Result<Done> write(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return systemFailure("write " + part);
  if (std::rename(part.c_str(), path.c_str()) != 0) return systemFailure("rename " + part);
  return Done{};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_line_filter OUTPUT.cpp\n");
    return 64;
  }
  const Result<SeccompFilter> filter = sandboxFilter(SandboxFor::LineDialogue, 0);
  const Result<std::vector<sock_filter>> program =
      filter ? exported(*filter) : Result<std::vector<sock_filter>>(filter.failure());
  const Result<Done> written =
      program ? write(argv[1], source(*program)) : Result<Done>(program.failure());
  if (!written) {
    std::fprintf(stderr, "write_line_filter: %s\n", written.why().c_str());
    return 1;
  }
  return 0;
}
