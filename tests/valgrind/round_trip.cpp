// One end-to-end write and read of a CALS file, a local one and a mem: one,
// through the driver module loaded as a host loads it and nothing else. A
// plain program, so that a memory checker run over it sees only the driver,
// its companions and this host: it exits with 0 when everything read back
// is what was written, and names the first difference otherwise.
#include "ruzivoz/ruzivoz.h"
#include "temp_dir.h"
#include "vezavoru/vezavoru.h"
#include "win32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Returns false so that it can end a condition: in "check || Fail(text)" the message is printed
// only when the check fails, and the whole is then false.
bool Fail(const std::string &what) {
  std::fprintf(stderr, "round trip: %s\n", what.c_str());
  return false;
}

std::string Data() {
  std::string data(50000, '\0');
  uint32_t state = 7;
  for (char &byte : data) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return data;
}

// Calls the driver only through the entry table that the module fills in. The pointers lead into
// the module, so it must stay loaded while this object is used.
class Driver {
public:
  explicit Driver(HMODULE module) {
    auto setup = ProcAs<ZelIFSetupExFn>(GetProcAddress(module, "ZelIFSetupEx"));
    int32_t version = 0;
    // The order matters: setup is called only if it was found, and the version is compared only
    // after setup succeeded. Callers must check ready() before anything else, since the table may
    // still hold null entries.
    ready_ = setup != nullptr && setup(&version, &t, 26) == 0 && version == RUZIVOZ_DRIVER_VERSION;
  }
  bool ready() const { return ready_; }

  bool Write(const std::string &name, const std::string &data) {
    CalsDoc *doc = nullptr;
    if (t.New(&doc) != 0)
      return Fail("no document");
    // The page is written only if the open succeeded, but the document is freed either way.
    bool ok = Name(doc, name, OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | 2) &&
              WritePage(doc, data);
    t.Free(doc);
    return ok;
  }

  bool Read(const std::string &name, const std::string &data) {
    CalsDoc *doc = nullptr;
    if (t.New(&doc) != 0)
      return Fail("no document");
    // Opens without the creation flags that Write passes.
    bool ok = Name(doc, name, 0) && ReadPage(doc, data);
    t.Free(doc);
    return ok;
  }

  bool Formats() {
    int16_t count = 0;
    return t.GetFormatCount(FORMAT_ACCESS_ANY, 0, &count) == 1 || Fail("format count");
  }

private:
  bool Name(CalsDoc *doc, const std::string &name, int32_t flags) {
    // DocOpen receives nothing but the document, so the name and flags must be in its tags before
    // the call.
    TagList tags = t.DocTags(doc);
    TagSetData(TagListFind(tags, TAG_FILE_NAME), 0, TAG_TYPE_ASCII, 0, name.c_str());
    TagSetLong(TagListFind(tags, TAG_OPEN_FLAGS), flags);
    return t.DocOpen(doc) == 0 || Fail(name + ": open " + std::to_string(t.Error(doc)));
  }

  bool WritePage(CalsDoc *doc, const std::string &data) {
    CalsPage *page = nullptr;
    if (t.PageOpen(doc, &page, 1, RUZIVOZ_PAGE_WRITE) != 0)
      return Fail("page open for writing");
    TagList tags = t.PageTags(page);
    TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), 2480);
    TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 3508);
    TagSetLong(TagListFind(tags, TAG_ORIENTATION), 2);
    bool ok = true;
    // 50000 bytes go out as seven pieces of 7000 and one of 1000. A short write counts as a
    // failure and ends the loop.
    for (std::size_t at = 0; at < data.size() && ok; at += 7000) {
      const int32_t count = static_cast<int32_t>(std::min<std::size_t>(7000, data.size() - at));
      ok = t.PageWrite(page, data.data() + at, count) == count || Fail("write");
    }
    t.PageClose(page);
    return ok;
  }

  bool ReadPage(CalsDoc *doc, const std::string &data) {
    CalsPage *page = nullptr;
    if (t.PageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ) != 0)
      return Fail("page open for reading");
    intptr_t width = 0, orientation = 0;
    TagGetLong(TagListFind(t.PageTags(page), TAG_IMAGE_WIDTH), &width);
    TagGetLong(TagListFind(t.PageTags(page), TAG_ORIENTATION), &orientation);
    bool ok = (width == 2480 && orientation == 2) || Fail("attributes read back");
    // The second pass must deliver the same bytes again, which shows that PageReset really goes
    // back to the start.
    for (int pass = 0; pass < 2 && ok; ++pass) {
      std::string read;
      char piece[3000];
      int32_t got;
      // Only a negative result ends the loop. The error code then tells the regular end of the
      // data from a failed read, so it is checked before any other call on the document.
      while ((got = t.PageRead(page, piece, sizeof piece)) >= 0)
        read.append(piece, static_cast<std::size_t>(got));
      ok = (t.Error(doc) == ERR_END_OF_DATA && read == data) || Fail("data read back");
      ok = ok && (t.PageReset(page) == 0 || Fail("reset"));
    }
    t.PageClose(page);
    return ok;
  }

  DriverEntryTable t{};
  bool ready_ = false;
};

} // namespace

int main() {
  HMODULE module = LoadLibraryW(WSTR("ruzivoz"));
  if (module == nullptr) {
    Fail("the driver module is not beside this program");
    return 1;
  }
  bool ok;
  {
    // The inner block ends the driver object and the temporary directory before FreeLibrary
    // unloads the module.
    Driver driver(module);
    test_support::TempDir dir;
    const std::string data = Data();
    const std::string file = (dir / "round-trip.cal").u8string();
    // Stops at the first failure, so each read runs only after its write succeeded. The mem: file
    // passes from one document to another within the same loaded module.
    ok = (driver.ready() || Fail("no entry table")) && driver.Formats() &&
         driver.Write(file, data) && driver.Read(file, data) &&
         driver.Write("mem:round-trip", data) && driver.Read("mem:round-trip", data);
  }
  FreeLibrary(module);
  return ok ? 0 : 1;
}
