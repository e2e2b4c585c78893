/* Error codes returned by the driver, its stream functions and its host
   libraries. Every failure is a negative 32-bit value. */
#ifndef RUZIVOZ_ERRORS_H
#define RUZIVOZ_ERRORS_H

#define ERR_SHORT_TRANSFER (-4415) /* a read returned fewer bytes than asked */
#define ERR_BAD_FILE (-4453)       /* not a CALS file, invalid header, refused document */
#define ERR_NO_MEMORY (-4500)      /* an allocation failed */
#define ERR_INVALID_ARG (-4501)    /* the platform refused a function or parameter */
#define ERR_TAG_MISSING (-4502)    /* a required tag is absent */
#define ERR_WRITE (-4505)          /* a write failed, or the file is read-only */
#define ERR_CLOSE (-4507)          /* closing a stream failed */
#define ERR_CREATE (-4508)         /* creating a file failed */
#define ERR_DISK_FULL (-4509)      /* the medium is full or a write was short */
#define ERR_BAD_HANDLE (-4510)     /* an invalid handle */
#define ERR_ACCESS (-4513)         /* access denied, or a write to a URL stream */
#define ERR_NOT_FOUND (-4514)      /* file or path not found */
#define ERR_OPEN (-4515)           /* opening failed */
#define ERR_SEEK (-4517)           /* positioning failed or landed elsewhere */
#define ERR_UNSUPPORTED (-4518)    /* a stream driver or the tag library lacks the operation */
#define ERR_END_OF_DATA (-4522)    /* a page read at the end of the data */
#define ERR_NO_RESOURCES (-4523)   /* out of handles, memory or name space */
#define ERR_DELETE (-4524)         /* deleting a file failed */
#define ERR_LOCKED (-4542)         /* lock violation */
#define ERR_SHARING (-4543)        /* sharing buffer exceeded */
#define ERR_READ (-4546)           /* a read failed */
#define ERR_OLD_LIBRARY (-4594)    /* the host tag library is older than required */
#define ERR_BAD_PAGE (-4607)       /* page number out of range */

#endif
