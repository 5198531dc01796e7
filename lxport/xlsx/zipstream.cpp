// zipstream.cpp -- minizip's file functions on a stdio stream.
#include "xlsx/zipstream.h"

// minizip passes whatever this returns to the other functions as Stream, so handing back the
// opaque pointer, the FILE that SetZipStream stored, makes them all work on the caller's stream;
// name and mode are ignored.
static voidpf ZCALLBACK OpenStream(voidpf Opaque, const void *, int)
{
    return Opaque;
}

static uLong ZCALLBACK ReadStream(voidpf, voidpf Stream, void *pBuf, uLong Size)
{
    // A short count means end of file or an error; only TestStreamError tells which.
    return uLong(fread(pBuf, 1, Size, static_cast<FILE *>(Stream)));
}

static uLong ZCALLBACK WriteStream(voidpf, voidpf Stream, const void *pBuf, uLong Size)
{
    return uLong(fwrite(pBuf, 1, Size, static_cast<FILE *>(Stream)));
}

static ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf Stream)
{
    // On a stream that cannot seek, ftello's -1 becomes the largest ZPOS64_T.
    return ZPOS64_T(ftello(static_cast<FILE *>(Stream)));
}

static long ZCALLBACK SeekStream(voidpf, voidpf Stream, ZPOS64_T Offset, int Origin)
{
    int Whence = Origin == ZLIB_FILEFUNC_SEEK_SET ? SEEK_SET
                 : Origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return fseeko(static_cast<FILE *>(Stream), off_t(Offset), Whence);
}

// The stream is the caller's to close.
static int ZCALLBACK CloseStream(voidpf, voidpf)
{
    return 0;
}

static int ZCALLBACK TestStreamError(voidpf, voidpf Stream)
{
    return ferror(static_cast<FILE *>(Stream));
}

// The initializer follows the struct's member order, with f last as the opaque pointer.
void SetZipStream(zlib_filefunc64_def *pFuncs, FILE *f)
{
    *pFuncs = {OpenStream, ReadStream, WriteStream, TellStream, SeekStream, CloseStream,
               TestStreamError, f};
}
