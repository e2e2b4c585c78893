/* The CALS Type 1 format driver: its entry points, its entry table and the
   types a host passes to them. A host loads the module, fetches the table
   with ZelIFSetupEx (or ZelIFSetup), or calls the exported names directly.

   Reading a file:
     RuzIvozNew(&doc); store the name in TAG_FILE_NAME of RuzIvozDocTags(doc);
     RuzIvozDocOpen(doc); RuzIvozPageOpen(doc, &page, 1, 0);
     read ImageWidth, ImageLength, Orientation from RuzIvozPageTags(page);
     RuzIvozPageRead(page, ...) until it returns -1 with ERR_END_OF_DATA;
     RuzIvozPageClose(page); RuzIvozFree(doc).
   Writing one: the same with RuzIvozPageOpen(doc, &page, 1, 1), the page's
   attributes set in its tags before the first RuzIvozPageWrite.

   Every entry point returns 0 (or a count, handle or position) on success
   and a negative code of ruzivoz/errors.h on failure. Document and page
   operations also keep the last failure's code for RuzIvozError. */
#ifndef RUZIVOZ_RUZIVOZ_H
#define RUZIVOZ_RUZIVOZ_H

#include "abi.h"
#include "errors.h"
#include "iofuncs.h"
#include "tags.h"

RUZ_EXTERN_C_BEGIN

#ifndef VEZAVORU_HANDLES_DECLARED
#define VEZAVORU_HANDLES_DECLARED
typedef struct VezavoruTagList *TagList;
typedef struct VezavoruTag *Tag;
#endif

typedef struct CalsDoc CalsDoc;   /* one CALS file */
typedef struct CalsPage CalsPage; /* the page open on it */

#define RUZIVOZ_DRIVER_VERSION 199
#define RUZIVOZ_PAGE_READ 0  /* mode of RuzIvozPageOpen: read the page */
#define RUZIVOZ_PAGE_WRITE 1 /* any of the three lowest mode bits: write it */

#if defined(RUZIVOZ_BUILDING) && defined(_WIN32)
#define RUZIVOZ_API /* the module's .def file names the exports */
#elif defined(RUZIVOZ_BUILDING)
#define RUZIVOZ_API RUZ_DLL_EXPORT /* the version script limits the exports */
#else
#define RUZIVOZ_API RUZ_DLL_IMPORT
#endif

/* Documents. */
RUZIVOZ_API int32_t RUZ_CALL RuzIvozNew(CalsDoc **doc_out);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozNew2(CalsDoc **doc_out, TagList tags);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozFree(CalsDoc *doc);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozError(CalsDoc *doc);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozDocOpen(CalsDoc *doc);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozDocClose(CalsDoc *doc);
/* The tag list of a document or of a page (one function, two names). */
RUZIVOZ_API TagList RUZ_CALL RuzIvozDocTags(const void *doc_or_page);
RUZIVOZ_API TagList RUZ_CALL RuzIvozPageTags(const void *doc_or_page);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozDocPageCount(CalsDoc *doc);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozDocPageCheck(CalsDoc *doc, int32_t ignored, int32_t *result);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozDocPageMove(CalsDoc *doc, int32_t a, int32_t b, int32_t c);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozDocPageDelete(CalsDoc *doc, int32_t a, int32_t b);

/* Stream tables (RuzIvozSetIOFns and RuzIvozSetIOFnsW are one function). */
RUZIVOZ_API int32_t RUZ_CALL RuzIvozSetIOFns(CalsDoc *doc, const IOFuncs *table);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozSetIOFnsW(CalsDoc *doc, const IOFuncs *table);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozGetIOFns(CalsDoc *doc, IOFuncs *table_out);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozGetIOFnsW(CalsDoc *doc, IOFuncs *table_out);

/* Pages. */
RUZIVOZ_API int32_t RUZ_CALL RuzIvozPageOpen(CalsDoc *doc, CalsPage **page_out, int32_t number,
                                             uint32_t mode);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozPageReset(CalsPage *page);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozPageClose(CalsPage *page);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozPageRead(CalsPage *page, void *destination, uint32_t count);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozPageWrite(CalsPage *page, const void *source, int32_t count);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozPageGetData(CalsPage *page, Tag tag, int32_t index,
                                                int32_t type, int32_t count, void *buffer);

/* Format description. */
RUZIVOZ_API int32_t RUZ_CALL RuzIvozGetName(char *name_out);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozGetFormatCount(intptr_t host_a, intptr_t host_b,
                                                   int16_t *count_out);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozGetFormatName(intptr_t host_a, intptr_t host_b,
                                                  intptr_t host_c, intptr_t host_d,
                                                  intptr_t host_e);
RUZIVOZ_API int32_t RUZ_CALL RuzIvozGetFormatNameW(intptr_t host_a, intptr_t host_b,
                                                   intptr_t host_c, intptr_t host_d,
                                                   intptr_t host_e);

/* The entry table: 26 function addresses in this order. ZelIFSetup fills
   slots 0 to 22; ZelIFSetupEx also fills 23, 24 and 25 when the host's
   interface level is above 23, 24 and 25. Slots not filled keep what the
   host put there. */
typedef struct DriverEntryTable {
  int32_t(RUZ_CALL *New)(CalsDoc **);                                     /* 0 */
  int32_t(RUZ_CALL *New2)(CalsDoc **, TagList);                           /* 1 */
  int32_t(RUZ_CALL *Free)(CalsDoc *);                                     /* 2 */
  int32_t(RUZ_CALL *Error)(CalsDoc *);                                    /* 3 */
  int32_t(RUZ_CALL *DocOpen)(CalsDoc *);                                  /* 4 */
  int32_t(RUZ_CALL *DocClose)(CalsDoc *);                                 /* 5 */
  TagList(RUZ_CALL *DocTags)(const void *);                               /* 6 */
  int32_t(RUZ_CALL *DocPageCount)(CalsDoc *);                             /* 7 */
  int32_t(RUZ_CALL *DocPageCheck)(CalsDoc *, int32_t, int32_t *);         /* 8 */
  int32_t(RUZ_CALL *DocPageMove)(CalsDoc *, int32_t, int32_t, int32_t);   /* 9 */
  int32_t(RUZ_CALL *DocPageDelete)(CalsDoc *, int32_t, int32_t);          /* 10 */
  int32_t(RUZ_CALL *PageOpen)(CalsDoc *, CalsPage **, int32_t, uint32_t); /* 11 */
  int32_t(RUZ_CALL *PageReset)(CalsPage *);                               /* 12 */
  int32_t(RUZ_CALL *PageClose)(CalsPage *);                               /* 13 */
  TagList(RUZ_CALL *PageTags)(const void *);                              /* 14 */
  int32_t(RUZ_CALL *PageRead)(CalsPage *, void *, uint32_t);              /* 15 */
  int32_t(RUZ_CALL *PageWrite)(CalsPage *, const void *, int32_t);        /* 16 */
  int32_t(RUZ_CALL *PageGetData)(CalsPage *, Tag, int32_t, int32_t, int32_t, void *); /* 17 */
  int32_t(RUZ_CALL *GetName)(char *);                                     /* 18 */
  int32_t(RUZ_CALL *SetIOFns)(CalsDoc *, const IOFuncs *);                /* 19 */
  int32_t(RUZ_CALL *GetIOFns)(CalsDoc *, IOFuncs *);                      /* 20 */
  int32_t(RUZ_CALL *GetFormatCount)(intptr_t, intptr_t, int16_t *);       /* 21 */
  int32_t(RUZ_CALL *GetFormatName)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t); /* 22 */
  int32_t(RUZ_CALL *GetIOFnsW)(CalsDoc *, IOFuncs *);                     /* 23 */
  int32_t(RUZ_CALL *GetFormatNameW)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t); /* 24 */
  int32_t(RUZ_CALL *SetIOFnsW)(CalsDoc *, const IOFuncs *);               /* 25 */
} DriverEntryTable;

/* Both store the driver version (199) through version_out and return 0. */
RUZIVOZ_API int32_t RUZ_CALL ZelIFSetup(int32_t *version_out, DriverEntryTable *table);
RUZIVOZ_API int32_t RUZ_CALL ZelIFSetupEx(int32_t *version_out, DriverEntryTable *table,
                                          int32_t level);

typedef int32_t(RUZ_CALL *ZelIFSetupExFn)(int32_t *, DriverEntryTable *, int32_t);

RUZ_EXTERN_C_END

#endif
