// dostext.h -- reading text files the way DOS writes them, on any host.
//
// A carriage return directly before a line feed is part of the line end
// and is dropped; a Ctrl-Z byte (0x1A) ends the file; every other byte
// passes unchanged.  Text we write needs no layer: a "\n" written to a
// stream is the host's own line end.
#ifndef DOSTEXT_H
#define DOSTEXT_H

#include <cstdio>
#include <string>

// Reads the next piece of a line of DOS text into *pPiece, replacing its
// content: the characters of the line that follow the previous piece, up
// to and including its line feed, but at most MaxLen (2 or more) of them.
// A line longer than MaxLen thus comes in several pieces, and only its
// last piece ends with the line feed; a carriage return and line feed
// that meet at a piece's end still make one line end.  Returns 1 when a
// piece was read, 0 at the end of the file with nothing read, -1 on a read
// error (errno tells why).  Memory stays within MaxLen whatever the line.
int ReadDosPiece(FILE *f, std::string *pPiece, size_t MaxLen);

// Reads one line of DOS text into *pLine, replacing its content: every
// character up to and including the next line feed, or up to the end of
// the file when no line feed follows, but no more than MaxLen characters
// of it, its line feed not counted, so that memory stays bounded whatever
// the file holds.  Returns 1 when a line (possibly without its line feed)
// was read, 0 at the end of the file with nothing read, -1 on a read
// error, or 2 when the line is longer: *pLine then holds its first
// MaxLen + 1 characters and the rest of the line is left unread.
int ReadDosLineMax(FILE *f, std::string *pLine, size_t MaxLen);

#endif
