// A first look at the driver: fetches a document's built-in stream table
// from the shared module and creates, writes, reopens and reads a file
// through it, saying what each step did.
#include "ruzivoz/ruzivoz.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Fail(const char *step, int32_t code) {
  std::fprintf(stderr, "stream_demo: %s failed with code %d\n", step, code);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "stream-demo.bin";
  CalsDoc *doc = nullptr;
  int32_t result = RuzIvozNew(&doc);
  if (result != 0)
    return Fail("creating a document", result);
  IOFuncs io;
  RuzIvozGetIOFns(doc, &io); // the ANSI built-in table: names as plain text
  std::printf("built-in stream table: version %u\n", static_cast<unsigned>(io.version & 0xFFFF));

  int32_t handle = io.create(path, FMT_CALS, OPEN_PARAM_DEFAULT, nullptr, 0);
  if (handle <= 0)
    return Fail("create", handle);
  const char text[] = "srcdocid: written through the driver's stream table";
  result = io.write(handle, text, static_cast<int32_t>(std::strlen(text)));
  if (result < 0)
    return Fail("write", result);
  std::printf("created %s and wrote %zu bytes\n", path, std::strlen(text));
  io.close(handle);

  handle = io.open(path, FMT_CALS, OPEN_PARAM_DEFAULT, nullptr, STREAM_ACCESS_READ);
  if (handle <= 0)
    return Fail("open", handle);
  int32_t size = io.seek(handle, 0, 2);
  io.seek(handle, 0, 0);
  std::string back(static_cast<size_t>(size > 0 ? size : 0), '\0');
  int32_t got = io.read(handle, back.data(), size);
  if (got < 0)
    return Fail("read", got);
  std::printf("reopened it: %d bytes: \"%.*s\"\n", size, got, back.c_str());
  io.close(handle);
  RuzIvozFree(doc);
  return back == text ? 0 : Fail("comparing what was read", -1);
}
