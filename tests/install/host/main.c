/* A host of the installed driver: it fetches the entry table, lists the
   format (with a translation of its name installed), and reads back a
   CALS file it writes through the table. Exits with 0 when all went
   well. */
#include "ruzivoz/ruzivoz.h"
#include "vezavoru/vezavoru.h"
#include "zellocn/zellocn.h"

#include <stdio.h>
#include <string.h>

/* Plays a host program that gets a DriverEntryTable from ZelIFSetupEx and does its document and
   page work through it. The format's name and description are checked first; then one document
   writes a page to the file named on the command line, and a second one opens that file and
   compares. The first check that fails prints a message to stderr and ends the program with 1. */
static int fail(const char *what) {
  fprintf(stderr, "cals_host: %s\n", what);
  return 1;
}

/* Returns 0 on success, like the table's calls, so it can stand in the same chain. It belongs
   between New and DocOpen, which opens the file named here. */
static int set_name(const DriverEntryTable *table, CalsDoc *doc, const char *path) {
  return TagSetData(TagListFind(table->DocTags(doc), TAG_FILE_NAME), 0, TAG_TYPE_ASCII, 0, path);
}

int main(int argc, char **argv) {
  DriverEntryTable table;
  int32_t version = 0;
  if (argc != 2)
    return fail("usage: cals_host FILE");
  memset(&table, 0, sizeof table);
  if (ZelIFSetupEx(&version, &table, 26) != 0 || version != 199)
    return fail("no entry table");

  char name[128];
  if (LocTextSet("CALS Files (*.CAL)", "Fichiers CALS (*.CAL)") != 0 || table.GetName(name) != 0 ||
      strcmp(name, "Fichiers CALS (*.CAL)") != 0)
    return fail("the format's name is not the translated one");
  int16_t count = 0;
  if (table.GetFormatCount(FORMAT_ACCESS_WRITE, 0, &count) != 1 || count != 1)
    return fail("the format is not listed");
  FormatInfoA info;
  if (table.GetFormatName(0, 0, 0, (intptr_t)&info, sizeof info) != 0 ||
      strcmp(info.file_pattern, "*.cal") != 0)
    return fail("the format is not described");

  static const char data[] = "coded page data";
  CalsDoc *doc = NULL;
  CalsPage *page = NULL;
  /* The chain stops at the first failure, so page is used only after every step has succeeded. */
  if (table.New(&doc) != 0 || set_name(&table, doc, argv[1]) != 0 || table.DocOpen(doc) != 0 ||
      table.PageOpen(doc, &page, 1, RUZIVOZ_PAGE_WRITE) != 0)
    return fail("cannot create the file");
  TagSetLong(TagListFind(table.PageTags(page), TAG_IMAGE_LENGTH), 10);
  /* sizeof counts the terminating zero, so 16 bytes are written for 15 characters. */
  if (table.PageWrite(page, data, (int32_t)sizeof data) != (int32_t)sizeof data)
    return fail("cannot write the page");
  table.PageClose(page);
  table.Free(doc);

  char read_back[64];
  if (table.New(&doc) != 0 || set_name(&table, doc, argv[1]) != 0 || table.DocOpen(doc) != 0 ||
      table.PageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ) != 0)
    return fail("cannot open the file");
  /* Asks for 64 bytes and must get 16: the page ends where the written data did. */
  if (table.PageRead(page, read_back, sizeof read_back) != (int32_t)sizeof data ||
      memcmp(read_back, data, sizeof data) != 0)
    return fail("the page reads back differently");
  table.PageClose(page);
  table.Free(doc);
  printf("cals_host: %s, written and read back\n", name);
  return 0;
}
