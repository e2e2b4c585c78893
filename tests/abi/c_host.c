/* A host written in C against the public headers, linked to the real
   shared modules: it creates, opens, queries and frees documents. */
#include "ruzivoz/ruzivoz.h"
#include "vezavoru/vezavoru.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;
static int checks = 0;

static void expect(int condition, const char *what) {
  ++checks;
  if (!condition) {
    ++failures;
    fprintf(stderr, "FAILED: %s\n", what);
  }
}

static CalsDoc *new_document(const char *name, intptr_t open_flags) {
  CalsDoc *doc = NULL;
  expect(RuzIvozNew(&doc) == 0, "RuzIvozNew succeeds");
  if (doc == NULL)
    return NULL;
  TagList tags = RuzIvozDocTags(doc);
  expect(TagSetData(TagListFind(tags, TAG_FILE_NAME), 0, TAG_TYPE_ASCII, 0, name) == 0,
         "the file name is stored");
  expect(TagSetLong(TagListFind(tags, TAG_OPEN_FLAGS), open_flags) == 0,
         "the open flags are stored");
  return doc;
}

/* The system's directory for temporary files (TEMP on Windows, TMPDIR or
   /tmp elsewhere): the working directory may not be writable. */
static const char *temp_directory(void) {
  const char *dir = getenv("TEMP");
  if (dir == NULL)
    dir = getenv("TMPDIR");
  return dir != NULL ? dir : "/tmp";
}

int main(void) {
  char name[1024];
  int length = snprintf(name, sizeof name, "%s/c_host_test.cal", temp_directory());
  if (length < 0 || (size_t)length >= sizeof name)
    return 1;
  CalsDoc *doc = new_document(name, OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | 2);
  if (doc == NULL)
    return 1;
  expect(RuzIvozDocPageCount(doc) == 1, "a document never opened counts one page");
  expect(RuzIvozDocOpen(doc) == 0, "the file is created");
  expect(RuzIvozDocPageCount(doc) == 0, "a created file holds no page yet");
  expect(RuzIvozError(doc) == 0, "no failure was recorded");

  IOFuncs table;
  memset(&table, 0, sizeof table);
  expect(RuzIvozGetIOFns(doc, &table) == 0 && (table.version & 0xFFFF) == 3,
         "the ANSI built-in table is handed out");
  expect(RuzIvozGetIOFnsW(doc, &table) == 0 && (table.version & 0xFFFF) == 4,
         "the wide built-in table is the document's own");
  expect(RuzIvozDocClose(doc) == 0 && RuzIvozFree(doc) == 0, "the document closes and goes");

  /* The created file is empty, so it is no CALS file. */
  doc = new_document(name, 2);
  if (doc == NULL)
    return 1;
  expect(RuzIvozDocOpen(doc) == ERR_BAD_FILE, "an empty file is refused");
  expect(RuzIvozError(doc) == ERR_BAD_FILE, "the refusal is recorded");
  expect(RuzIvozFree(doc) == 0, "the document goes");
  remove(name);

  printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? 0 : 1;
}
