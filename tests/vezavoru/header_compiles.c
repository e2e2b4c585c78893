/* The tag library's header as a C program sees it, used through its C
   declarations: a list with a text tag, stored and read back. */
#include "vezavoru/vezavoru.h"

#include <string.h>

int32_t VezavoruRoundTripFromC(void);

/* 0 when the text came back, a negative code, or 1 for other bytes. */
int32_t VezavoruRoundTripFromC(void) {
  TagList list = NULL;
  char text[4] = {0};
  int32_t count = 0;
  int32_t result = TagListCreate(&list);
  if (result != 0)
    return result;
  result = TagListAdd(list, TagCreate(TAG_SOFTWARE, TAG_TYPE_ASCII, 0));
  if (result == 0)
    result = TagSetData(TagListFind(list, TAG_SOFTWARE), 0, TAG_TYPE_ASCII, 0, "C11");
  if (result == 0)
    result = TagGetCount(TagListFind(list, TAG_SOFTWARE), &count);
  if (result == 0 && count == 4)
    result = TagGetData(TagListFind(list, TAG_SOFTWARE), 0, TAG_TYPE_ASCII, count, text);
  if (result == 0 && memcmp(text, "C11", 4) != 0)
    result = 1;
  TagListFree(list);
  return result;
}
