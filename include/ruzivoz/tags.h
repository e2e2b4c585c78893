/* Tag ids, tag types and flag values that the driver reads and writes. */
#ifndef RUZIVOZ_TAGS_H
#define RUZIVOZ_TAGS_H

/* Tag types (TIFF field types, plus 7 for raw UTF-16 elements). */
#define TAG_TYPE_ASCII 2
#define TAG_TYPE_SHORT 3
#define TAG_TYPE_LONG 4
#define TAG_TYPE_RATIONAL 5
#define TAG_TYPE_UNDEFINED 7

/* Tag flag bits. */
#define TAG_FLAG_IN_FILE 0x08 /* the long value is the file offset of the data */
#define TAG_FLAG_UTF16 0x10   /* the text is held as UTF-16 */

/* Image attributes (TIFF numbering). */
#define TAG_IMAGE_WIDTH 256
#define TAG_IMAGE_LENGTH 257
#define TAG_BITS_PER_SAMPLE 258
#define TAG_COMPRESSION 259
#define TAG_PHOTOMETRIC 262
#define TAG_ORIENTATION 274
#define TAG_SAMPLES_PER_PIXEL 277
#define TAG_XRESOLUTION 282
#define TAG_SOFTWARE 305
#define TAG_COLOR_MAP 320

/* Document tags private to the host. */
#define TAG_BYTE_ORDER 2308
#define TAG_FILE_FORMAT 2311
#define TAG_OPEN_FLAGS 2314
#define TAG_OPEN_PARAM 2323
#define TAG_BASE_URL 2324
#define TAG_UNSUPPORTED_OPTION 2329
#define TAG_FILE_NAME 4104

/* Values. */
#define FMT_CALS 0xC0000
#define OPEN_CREATE_IF_MISSING 0x10000
#define OPEN_ALWAYS_CREATE 0x20000
#define OPEN_PARAM_DEFAULT 0x5A454C56 /* "ZELV" */
#define COMPRESSION_CCITT_G4 4

#endif
