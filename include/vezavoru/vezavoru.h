/* The host's tag library: lists of typed tags that documents and pages keep
   their attributes in. The library owns every list and tag; callers hold
   handles only.

   Every operation that reports a result returns 0 on success and a negative
   code on failure: one of the ERR_TAG_* codes below, or ERR_NO_MEMORY when an
   allocation fails. A failed operation changes no tag and no list, except
   that a failed TagListAdd frees the tag it was given (see Lists).

   Tags and their values
   - A tag has an id, a type fixed at creation and a flag word. TagCreate
     takes the types of ruzivoz/tags.h: ASCII (2) and 7 make a text tag,
     SHORT (3), LONG (4) and RATIONAL (5) a tag of numbers. A tag starts
     without a value.
   - A text tag holds one text, either as ASCII bytes or as UTF-16 units.
     TagSetData with type ASCII stores bytes and clears flag TAG_FLAG_UTF16;
     with type 7 it stores 16-bit units and sets that flag. Either replaces
     the whole text, so the index must be 0. Count 0 takes the text through
     its zero byte (or zero unit), terminator included; a count N above 0
     takes exactly N bytes (units) as given, zeros and all.
     TagGetData reads the text with the type it is held in (ASCII for bytes,
     7 for units), any range of it. TagGetCount reports its size in bytes
     (two per UTF-16 unit); ZeltTagUnicodeGetCount reports its UTF-16 units.
   - A SHORT tag holds unsigned 16-bit elements, a LONG tag pointer-wide
     elements that TagSetData and TagGetData pass as 32-bit words, a
     RATIONAL tag pairs of 32-bit words, numerator then denominator; its
     count counts pairs. TagSetData writes count elements from the index on
     and grows the data as needed; the index may be at most the current
     count, so the data never has a gap. TagGetData reads elements that
     exist, and refuses a LONG element that a 32-bit word cannot carry
     (neither a signed nor an unsigned 32-bit value) instead of cutting it.
   - TagSetLong and TagGetLong are element 0 of a SHORT or LONG tag, at the
     full pointer width for LONG (so a LONG tag can carry an address). When
     the tag's flag TAG_FLAG_IN_FILE is set, they are instead the file
     offset of the tag's data, for a tag of any type, and leave its
     elements alone: set the flag before storing the offset.
   - Bit TAG_FLAG_UTF16 always tells how a text tag's text is held:
     TagSetFlags refuses it on a tag of numbers, and refuses to set or clear
     it against the text a tag holds. Other bits are the caller's.
   - TagGetLong and TagGetData on a tag without a value give
     ERR_TAG_NO_VALUE; TagGetCount and ZeltTagUnicodeGetCount give 0.

   Lists
   - TagListAdd always takes the tag over: when the add fails for any reason
     (a null list, no memory) the tag is freed. The exceptions are a null tag
     (ERR_TAG_NULL) and a tag already in a list (ERR_TAG_IN_LIST), which
     stays in its list.
   - TagListFind gives the most recently added tag of an id, or null.
   - TagListRemove takes a tag out of its list and frees it; TagListFree
     frees the list and every tag in it. TagFree frees a tag that was never
     added and ignores a tag that a list holds. Freeing null does nothing. */
#ifndef VEZAVORU_VEZAVORU_H
#define VEZAVORU_VEZAVORU_H

#include "ruzivoz/abi.h"
#include "ruzivoz/errors.h"
#include "ruzivoz/tags.h"
#include "vezavoru/format_services.h"

RUZ_EXTERN_C_BEGIN

#ifndef VEZAVORU_HANDLES_DECLARED
#define VEZAVORU_HANDLES_DECLARED
typedef struct VezavoruTagList *TagList;
typedef struct VezavoruTag *Tag;
#endif

#if defined(VEZAVORU_BUILDING)
#define VEZAVORU_API RUZ_DLL_EXPORT
#else
#define VEZAVORU_API RUZ_DLL_IMPORT
#endif

/* Codes of the tag library; allocation failures give ERR_NO_MEMORY. */
#define ERR_TAG_NULL (-4700)        /* a null tag, list or data pointer */
#define ERR_TAG_TYPE (-4701)        /* a type the tag does not hold, or an unknown type */
#define ERR_TAG_RANGE (-4702)       /* an index or count past the data, or a value too wide */
#define ERR_TAG_NO_VALUE (-4703)    /* the tag holds no value */
#define ERR_TAG_IN_LIST (-4704)     /* the tag added is already in a list */
#define ERR_TAG_NOT_IN_LIST (-4705) /* the tag removed is not in that list */

/* Lists. */
VEZAVORU_API int32_t RUZ_CALL TagListCreate(TagList *list_out);
VEZAVORU_API void RUZ_CALL TagListFree(TagList list);
VEZAVORU_API int32_t RUZ_CALL TagListAdd(TagList list, Tag tag);
VEZAVORU_API Tag RUZ_CALL TagListFind(TagList list, int32_t id);
VEZAVORU_API int32_t RUZ_CALL TagListRemove(TagList list, Tag tag);

/* Tags. TagCreate gives null for an unknown type, for TAG_FLAG_UTF16 on a
   tag of numbers, or when memory runs out. */
VEZAVORU_API Tag RUZ_CALL TagCreate(int32_t id, int32_t type, int32_t flag);
VEZAVORU_API void RUZ_CALL TagFree(Tag tag);
VEZAVORU_API int32_t RUZ_CALL TagSetLong(Tag tag, intptr_t value);
VEZAVORU_API int32_t RUZ_CALL TagGetLong(Tag tag, intptr_t *value_out);
VEZAVORU_API int32_t RUZ_CALL TagSetData(Tag tag, int32_t index, int32_t type, int32_t count,
                                         const void *data);
VEZAVORU_API int32_t RUZ_CALL TagGetData(Tag tag, int32_t index, int32_t type, int32_t count,
                                         void *buffer);
VEZAVORU_API int32_t RUZ_CALL TagSetFlags(Tag tag, int32_t flags);
VEZAVORU_API int32_t RUZ_CALL TagGetFlags(Tag tag, int32_t *flags_out);
VEZAVORU_API int32_t RUZ_CALL TagGetCount(Tag tag, int32_t *count_out);
VEZAVORU_API int32_t RUZ_CALL ZeltTagUnicodeGetCount(Tag tag, int32_t *count_out);

/* The format services, through which a format driver lists its formats.
   Their arguments, records and rules: vezavoru/format_services.h. */
typedef int32_t(RUZ_CALL *FillFormatCapsFn)(const int32_t *request, int32_t position,
                                            int32_t *caps_out);
VEZAVORU_API int32_t RUZ_CALL LibGetFormatCount(intptr_t host_a, intptr_t host_b,
                                                int16_t *count_out, int32_t format_count,
                                                const uintptr_t *descriptor);
VEZAVORU_API int32_t RUZ_CALL LibGetFormatName(intptr_t host_a, intptr_t host_b, intptr_t host_c,
                                               intptr_t host_d, intptr_t host_e,
                                               int32_t format_count,
                                               const uintptr_t *descriptor,
                                               FillFormatCapsFn fill);
VEZAVORU_API int32_t RUZ_CALL GetFormatNameProcExW(intptr_t host_a, intptr_t host_b,
                                                   intptr_t host_c, intptr_t host_d,
                                                   intptr_t host_e, int32_t format_count,
                                                   const uintptr_t *descriptor,
                                                   FillFormatCapsFn fill, int32_t wide);

RUZ_EXTERN_C_END

#endif
