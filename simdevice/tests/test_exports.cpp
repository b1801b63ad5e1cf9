// libkvsim.so shows the transport its one C entry point and tests and tools
// the simulator's own namespace; nothing else, so that no standard-library
// template it instantiates binds to a program's copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The demangled names of the dynamic symbols the library defines.
std::vector<std::string> DefinedDynamicSymbols(const std::string& library) {
  const std::string command = "nm -D --defined-only -C '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::vector<std::string> names;
  if (!pipe) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // "address kind name", the name with blanks of its own.
    const std::size_t kind = text.find(' ');
    const std::size_t name = kind == std::string::npos ? kind : text.find(' ', kind + 1);
    if (name != std::string::npos) names.push_back(text.substr(name + 1));
  }
  return names;
}

TEST(Exports, OnlyTheHostEntryAndTheSimulatorsNamespace) {
  const std::vector<std::string> names = DefinedDynamicSymbols(KVSIM_LIBRARY);
  bool entry = false;
  bool bus = false;
  for (const std::string& name : names) {
    entry = entry || name == "kvsim_host_bus";
    bus = bus || name.starts_with("kvsim::bus()");
    const bool own = name == "kvsim_host_bus" || name.starts_with("kvsim::") ||
                     name.starts_with("typeinfo for kvsim::") || name.starts_with("typeinfo name for kvsim::") ||
                     name.starts_with("vtable for kvsim::");
    EXPECT_TRUE(own) << name;
  }
  EXPECT_TRUE(entry);
  EXPECT_TRUE(bus);
}

}  // namespace
