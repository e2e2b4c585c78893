/* The tag library's format services: how a format driver describes its
   formats and how a host lists them. The driver holds a FormatDescriptor
   for each of its formats and a capability callback; the host calls the
   driver's format queries, which pass the host's arguments on unchanged to
   LibGetFormatCount, LibGetFormatName or GetFormatNameProcExW together with
   the driver's descriptors and callback.

   FormatDescriptor: FORMAT_DESCRIPTOR_WORDS pointer-wide words; a driver
   with several formats passes that many descriptors side by side.
     word 0  FORMAT_DESCRIPTOR_MARK: high 16 bits 0xFFFF, low 16 bits the
             layout of the words below (1)
     word 1  the descriptor's length in words, FORMAT_DESCRIPTOR_WORDS
     word 2  address of the format text: the display name, a zero byte,
             the file pattern ("*.cal"; several are separated by ';'),
             a zero byte
     word 3  the format code, the value of TAG_FILE_FORMAT
     word 4  1 when files of the format can be read
     word 5  1 when a file can hold several pages, 0 for one page
     word 6  1 when files of the format can be written
     word 7  the number of pixel types that follow; for each of them:
             the address of its name, its code, its number of
             compressions, and for each compression the address of its
             name and its code
     the words after the last compression are 0.
   Texts are 8-bit, in the system's ANSI code page.

   The host's arguments of the three services:
     host_a  the access the host needs: FORMAT_ACCESS_ANY, or any of
             FORMAT_ACCESS_READ and FORMAT_ACCESS_WRITE
     host_b  a pixel type code that the format must offer, or 0 for any
   A format matches when it allows that access and offers that pixel type.
   LibGetFormatCount(host_a, host_b, count_out, ...) counts the matching
   formats of the driver; LibGetFormatName and GetFormatNameProcExW
   describe one of them:
     host_c  the format's place among the matching formats, from 0 to
             the count less 1
     host_d  the address of the host's record: FormatInfoA, or FormatInfoW
             for the UTF-16 form
     host_e  the record's size in bytes; at least sizeof of the record

   The record receives the format's code, access and page flags, its
   display name and file pattern, and one FormatEncoding for each pair of a
   pixel type (of host_b, or all when host_b is 0) and one of its
   compressions, in the descriptor's order. A text too long for its field
   is cut; every text field ends with a zero. For each encoding the library
   calls the driver's callback:
     fill(request, position, caps)
       request   FORMAT_REQUEST_WORDS 32-bit words, see FORMAT_REQUEST_*
       position  the descriptor's place in the driver's array, from 0
       caps      a FormatCaps record to fill: word 0 the number of pairs,
                 at most FORMAT_CAPS_MAX_PAIRS, then that many pairs of a
                 tag id and the value a host stores in it for images of
                 that encoding; the callback writes nothing past them
     and returns 0, or a negative code that the service returns unchanged.
   The pairs are copied into the encoding's caps. A null callback gives
   encodings without pairs.

   Results: LibGetFormatCount returns the number of matching formats (also
   stored through count_out unless it is null); the name services return
   0. Failures: ERR_TAG_NULL for a null descriptor or record,
   ERR_TAG_RANGE for a place past the matching formats, a record smaller
   than its size or an unknown form, ERR_FORMAT_DESCRIPTOR for a descriptor
   or a callback answer that breaks the rules above. The record is written
   only on success. */
#ifndef VEZAVORU_FORMAT_SERVICES_H
#define VEZAVORU_FORMAT_SERVICES_H

#include <stdint.h>

#define ERR_FORMAT_DESCRIPTOR (-4710) /* a format description that breaks its rules */

#define FORMAT_DESCRIPTOR_WORDS 26
#define FORMAT_DESCRIPTOR_MARK 0xFFFF0001u

#define FORMAT_ACCESS_ANY 0
#define FORMAT_ACCESS_READ 1
#define FORMAT_ACCESS_WRITE 2

/* The forms of GetFormatNameProcExW's last argument. */
#define FORMAT_NAME_ANSI 0  /* host_d is a FormatInfoA, as for LibGetFormatName */
#define FORMAT_NAME_UTF16 1 /* host_d is a FormatInfoW */

/* The 32-bit words of the request handed to a driver's callback. */
#define FORMAT_REQUEST_WORDS 8
#define FORMAT_REQUEST_LENGTH 0            /* FORMAT_REQUEST_WORDS */
#define FORMAT_REQUEST_FORMAT_CODE 1       /* the format code of the descriptor */
#define FORMAT_REQUEST_ACCESS 2            /* host_a of the query */
#define FORMAT_REQUEST_PIXEL_TYPE_INDEX 3  /* the pixel type's place in the descriptor */
#define FORMAT_REQUEST_PIXEL_TYPE 4        /* its code */
#define FORMAT_REQUEST_COMPRESSION_INDEX 5 /* the compression's place in its pixel type */
#define FORMAT_REQUEST_COMPRESSION 6       /* its code */
/* word 7 is 0 */

#define FORMAT_CAPS_MAX_PAIRS 32
#define FORMAT_MAX_ENCODINGS 8 /* more than a descriptor can hold */
#define FORMAT_NAME_CHARS 128
#define FORMAT_PATTERN_CHARS 64
#define FORMAT_ENCODING_NAME_CHARS 64

typedef struct FormatEncodingA {
  char pixel_type_name[FORMAT_ENCODING_NAME_CHARS];
  int32_t pixel_type_code;
  char compression_name[FORMAT_ENCODING_NAME_CHARS];
  int32_t compression_code;
  int32_t caps_count;                      /* pairs in caps */
  int32_t caps[2 * FORMAT_CAPS_MAX_PAIRS]; /* tag id, value, tag id, value, ... */
} FormatEncodingA;

typedef struct FormatInfoA {
  int32_t format_code;
  int32_t readable;   /* 1 when files of the format can be read */
  int32_t writable;   /* 1 when they can be written */
  int32_t multi_page; /* 1 when a file can hold several pages */
  char display_name[FORMAT_NAME_CHARS];
  char file_pattern[FORMAT_PATTERN_CHARS];
  int32_t encoding_count; /* entries in encodings */
  FormatEncodingA encodings[FORMAT_MAX_ENCODINGS];
} FormatInfoA;

/* The same with UTF-16 texts. */
typedef struct FormatEncodingW {
  uint16_t pixel_type_name[FORMAT_ENCODING_NAME_CHARS];
  int32_t pixel_type_code;
  uint16_t compression_name[FORMAT_ENCODING_NAME_CHARS];
  int32_t compression_code;
  int32_t caps_count;
  int32_t caps[2 * FORMAT_CAPS_MAX_PAIRS];
} FormatEncodingW;

typedef struct FormatInfoW {
  int32_t format_code;
  int32_t readable;
  int32_t writable;
  int32_t multi_page;
  uint16_t display_name[FORMAT_NAME_CHARS];
  uint16_t file_pattern[FORMAT_PATTERN_CHARS];
  int32_t encoding_count;
  FormatEncodingW encodings[FORMAT_MAX_ENCODINGS];
} FormatInfoW;

#endif
