// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
#ifndef QUILLFEN_DOS_INT21_H
#define QUILLFEN_DOS_INT21_H

#ifndef __cplusplus
#include <stdbool.h> // C's bool, for the proof: the runtime is C++
#endif

// The registers a DOS function takes and gives back; DS and ES are always
// the data group, so a pointer passes as its 16-bit offset.
typedef struct dos_registers {
    unsigned short ax, bx, cx, dx, si;
} dos_registers;

#ifdef __FRAMAC__
// What the proof takes of DOS: INT 21h as its documentation has it, for the
// functions the runtime calls, and nothing of the calls' other effects. The
// proof follows one file handle, dos_image, the latest that an open gave,
// whose file pointer is dos.pointer and whose file's size is dos_file_size;
// a position is 32 bits, taken modulo 2^32.
/*@ ghost
  struct dos_state {
    unsigned long pointer; // the file pointer of dos_image
    bool carry;            // whether the latest call set the carry flag
    bool in_use[65536];    // the handles in use
    unsigned short open_mode, open_name; // the latest open's access (716Ch's
                                         // BX, 3Dh's AL) and name (DS:SI, DS:DX),
    bool open_failed;      // whether it set the carry flag,
    bool open_long;        // whether it was the long-name open (716Ch),
    unsigned opens;        // and the opens asked, modulo 2^32
    int image;             // dos_image
    unsigned long file_size; // dos_file_size
  } dos; */
/*@ // (Part of dos, which every call may change, so that an open can change
    // them; each is an integer, as the field holds it.)
    logic integer dos_image{L} = dos.image;
    logic integer dos_file_size{L} = dos.file_size;
*/
// What the proof sees an object that DS:DX names as: characters, standard
// output's, and a name's; in the configuration that proves the tool's
// write (QUILLFEN_WRITES_BYTES), bytes, as the tool's block (the proof's
// memory model cannot see one as the other through a cast).
#ifdef QUILLFEN_WRITES_BYTES
typedef unsigned char dos_char;
#else
typedef char dos_char;
#endif
// Every byte handed to function 40h for handle 1, standard output, in order:
// sent[0 .. sent_count - 1]. It exists in the proof alone.
//@ ghost dos_char sent[0x40000000];
//@ ghost unsigned sent_count;
// The size of the file that the name at each offset of the data group names,
// as DOS holds it, fixed for the run: what an open of it follows.
//@ ghost unsigned long dos_named_size[65536];
/*@ // The 16-bit offset of an object in the data group, and of a block of
    // bytes (which the proof's memory model cannot see as an object through
    // a cast): the proof keeps them abstract.
    axiomatic Offset {
      logic unsigned short offset_in_group(dos_char *object);
      logic unsigned short block_in_group(unsigned char *block);
    }

    // Whether a handle is a device; whether the DOS offers long file names;
    // whether the attributes of the file named at an offset can be had, and
    // whether they say read-only; the image's byte at a position; whether
    // function 42h moves the image's pointer wherever it is asked to, and
    // whether function 40h writes every byte it is given to the image, facts
    // of the run that nobody knows before it.
    axiomatic Dos {
      predicate dos_device(integer handle); predicate dos_long_names;
      predicate dos_seeks_work; predicate dos_writes_work;
      predicate dos_attributes_known(integer name); predicate dos_read_only(integer name);
      logic unsigned char dos_byte(integer position);
    }

    // The 32-bit number in the register pair high:low.
    logic integer pair(integer high, integer low) = high * 65536 + low;

    // The unsigned 32-bit position that a signed offset from base gives.
    logic integer moved(integer base, integer offset) =
      ((base + offset) % 4294967296 + 4294967296) % 4294967296;

    // The functions the runtime calls: 3Dh (open, AL = access), 3Fh (read),
    // 40h (write), 42h (move the pointer, AL = origin), 4300h (attributes),
    // 4400h (device information), 7143h (long-name attributes) and 716Ch
    // (long-name open). None of them closes a handle.
    predicate dos_open(integer ax) = ax == 0x716c || 0x3d00 <= ax <= 0x3d02;
    predicate dos_called(integer ax) =
      dos_open(ax) || ax == 0x3f00 || ax == 0x4000 || 0x4200 <= ax <= 0x4202 ||
      ax == 0x4300 || ax == 0x4400 || ax == 0x7143;

    // The handles from 0 to h are in use.
    predicate in_use_to{L}(integer h) = \forall integer i; 0 <= i <= h ==> dos.in_use[i];
*/

// Calls DOS; -1 when DOS sets the carry flag (then AX holds the error code),
// else 0. The ghost object is the one that DS:DX (716Ch: DS:SI) names, as
// dos_char: the bytes 40h writes, the name of the others; the ghost block is
// the buffer of 3Fh, as bytes (unsigned char, the tool's block). 3Fh reads the
// image's bytes at its pointer, as many as CX asks up to the file's end and
// none past it (a file's read ends early only at its end); 40h, where it works
// (a fact of the run), writes every byte it is given to the image, whose file
// grows where the write passes its end. The precondition is what the runtime
// must pass: a write never of 0 bytes (DOS would cut the file there); the
// long-name open only to open an existing file (DX = 1: never create, never
// replace); 7143h only to get the attributes (BL = 0); each buffer or name by
// its offset, a buffer with room for CX bytes. Each open records whether it
// was the long-name one (716Ch), so that the runtime's open can be held to it
// exactly where DOS has long names; and the attributes are taken from 4300h
// only where DOS has no long names, from 7143h only where it has (4300h knows
// a name by its short form alone, and may find no file or another for a long
// one). An open gives the lowest handle not in use, on the file the name
// names, its pointer at the first byte, and the proof follows it from then;
// that of NUL, which always exists, fails only when no handle is free. Each
// open is counted, and whether it failed kept, so that the proof can tell an
// open that DOS refused from a call that never asked for one. The functions
// but the opens leave which handle is followed, and its file, and that record.
/*@ requires \valid(registers) && dos_called(registers->ax);
    requires registers->ax == 0x4000 ==> registers->cx != 0;
    requires registers->ax == 0x716c ==> registers->dx == 1;
    requires registers->ax == 0x7143 ==> registers->bx % 256 == 0;
    requires registers->ax == 0x716c ==> registers->si == offset_in_group(object);
    requires registers->ax == 0x4000 || registers->ax == 0x4300 ||
             registers->ax == 0x7143 || 0x3d00 <= registers->ax <= 0x3d02 ==>
             registers->dx == offset_in_group(object);
    requires registers->ax == 0x3f00 ==> registers->dx == block_in_group(block);
    requires registers->ax == 0x3f00 ==> \valid(block + (0 .. registers->cx - 1)) &&
             \separated(block + (0 .. registers->cx - 1), registers, &dos, sent + (0 .. 0x3fffffff),
                        &sent_count);
    requires registers->ax == 0x4000 ==> \valid_read(object + (0 .. registers->cx - 1));
    requires registers->ax == 0x4000 && registers->bx == 1 ==>
             sent_count + registers->cx <= 0x3fffffff &&
             \separated(object + (0 .. registers->cx - 1), sent + (0 .. 0x3fffffff), &sent_count);
    assigns *registers, dos,
            block[0 .. (registers->ax == 0x3f00 ? registers->cx : 0) - 1],
            sent[sent_count .. sent_count +
                 (registers->ax == 0x4000 && registers->bx == 1 ? registers->cx : 0) - 1],
            sent_count;
    ensures \result == 0 || \result == -1;
    ensures dos.carry <==> \result == -1;
    ensures \forall integer h; 0 <= h <= 0xffff ==> \old(dos.in_use[h]) ==> dos.in_use[h];
    ensures !dos_open(\old(registers->ax)) ==>
            dos_image == \old(dos_image) &&
            dos.open_failed == \old(dos.open_failed) && dos.open_long == \old(dos.open_long) &&
            dos.opens == \old(dos.opens);
    ensures !dos_open(\old(registers->ax)) &&
            !(\old(registers->ax) == 0x4000 && \old(registers->bx) == dos_image) ==>
            dos_file_size == \old(dos_file_size);
    ensures \old(registers->ax) == 0x4000 && \old(registers->bx) == 1 ==>
            sent_count == \old(sent_count + registers->cx) &&
            \forall integer i; 0 <= i < \old(registers->cx) ==>
              sent[\old(sent_count) + i] == \old(object[i]);
    ensures !(\old(registers->ax) == 0x4000 && \old(registers->bx) == 1) ==>
            sent_count == \old(sent_count);
    behavior open:
      assumes dos_open(registers->ax);
      ensures dos.open_mode == (\old(registers->ax) == 0x716c ? \old(registers->bx)
                                                                : \old(registers->ax) % 256);
      ensures dos.open_name == (\old(registers->ax) == 0x716c ? \old(registers->si)
                                                                : \old(registers->dx));
      ensures dos.open_failed <==> \result == -1;
      ensures dos.open_long <==> \old(registers->ax) == 0x716c;
      ensures dos.opens == (\old(dos.opens) + 1) % 4294967296;
      ensures \result == 0 ==> \let handle = registers->ax;
              !\old(dos.in_use[handle]) && dos.in_use[handle] &&
              \forall integer h; 0 <= h < handle ==> \old(dos.in_use[h]);
      ensures \result == -1 && \old(object[0] == 'N' && object[1] == 'U' && object[2] == 'L' &&
                                      object[3] == '\0') ==> in_use_to(2);
      ensures \result == 0 ==> dos_image == registers->ax && dos.pointer == 0 &&
              dos_file_size == dos_named_size[dos.open_name];
      ensures \result == -1 ==> dos_image == \old(dos_image) && dos.pointer == \old(dos.pointer) &&
              dos_file_size == \old(dos_file_size);
    behavior read:
      assumes registers->ax == 0x3f00;
      ensures \result == 0 ==> registers->ax <= \old(registers->cx);
      ensures \result == 0 && \old(registers->bx) == dos_image ==>
              registers->ax == \min(\old(registers->cx), \max(0, dos_file_size - \old(dos.pointer)));
      ensures \result == 0 && \old(registers->bx) == dos_image ==>
              dos.pointer == moved(\old(dos.pointer), registers->ax) &&
              \old(dos.pointer) + registers->ax <= \max(\old(dos.pointer), dos_file_size) &&
              \forall integer i; 0 <= i < registers->ax ==>
                block[i] == dos_byte(\old(dos.pointer) + i);
      ensures \result == -1 || \old(registers->bx) != dos_image ==>
              dos.pointer == \old(dos.pointer);
    behavior write:
      assumes registers->ax == 0x4000;
      ensures \result == 0 ==> registers->ax <= \old(registers->cx);
      ensures \result == 0 && \old(registers->bx) == dos_image ==>
              dos.pointer == moved(\old(dos.pointer), registers->ax);
      ensures dos_writes_work && \old(registers->bx) == dos_image ==>
              \result == 0 && registers->ax == \old(registers->cx);
      ensures \old(registers->bx) == dos_image ==> dos_file_size ==
              (\result == 0 && registers->ax > 0 ?
                 \max(\old(dos_file_size), \old(dos.pointer) + registers->ax) :
                 \old(dos_file_size));
      ensures \result == -1 || \old(registers->bx) != dos_image ==>
              dos.pointer == \old(dos.pointer);
    behavior seek:
      assumes 0x4200 <= registers->ax <= 0x4202;
      ensures \result == 0 && \old(registers->bx) == dos_image ==> dos.pointer == moved(
        (\old(registers->ax) - 0x4200) == 0 ? 0 :
        (\old(registers->ax) - 0x4200) == 1 ? \old(dos.pointer) : dos_file_size,
        pair(\old(registers->cx), \old(registers->dx)) >= 2147483648 ?
          pair(\old(registers->cx), \old(registers->dx)) - 4294967296 :
          pair(\old(registers->cx), \old(registers->dx)));
      ensures \result == 0 && \old(registers->bx) == dos_image ==>
              pair(registers->dx, registers->ax) == dos.pointer;
      ensures dos_seeks_work && \old(registers->bx) == dos_image ==> \result == 0;
      ensures \result == -1 || \old(registers->bx) != dos_image ==>
              dos.pointer == \old(dos.pointer);
    behavior device_information:
      assumes registers->ax == 0x4400;
      ensures \result == 0 ==> ((registers->dx & 0x80) != 0 <==> dos_device(\old(registers->bx)));
      ensures dos.pointer == \old(dos.pointer);
    behavior attributes:
      assumes registers->ax == 0x7143 || registers->ax == 0x4300;
      ensures \old(registers->ax) == 0x7143 ==>
              (\result == -1 && registers->ax == 0x7100 <==> !dos_long_names);
      ensures \result == 0 && (\old(registers->ax) == 0x7143 || !dos_long_names) ==>
              ((registers->cx & 0x01) != 0 <==> dos_read_only(\old(registers->dx)));
      ensures \old(registers->ax) == 0x4300 && !dos_long_names ||
              \old(registers->ax) == 0x7143 && dos_long_names ==>
              (\result == 0 <==> dos_attributes_known(\old(registers->dx)));
      ensures dos.pointer == \old(dos.pointer);
    complete behaviors open, read, write, seek, device_information, attributes; */
int int21(dos_registers *registers) /*@ ghost (dos_char *object, unsigned char *block) */;

/*@ assigns \nothing;
    ensures \result == offset_in_group((dos_char *)object); */
unsigned short offset_of(const dos_char *object);
/*@ assigns \nothing;
    ensures \result == block_in_group(block); */
unsigned short offset_of_block(const unsigned char *block);
#else
// Calls DOS (INT 21h) with these registers and leaves its answer in them;
// -1 when DOS sets the carry flag to report an error, else 0. Inline, so that
// the registers are loaded straight from where each caller has the values.
// Only the long-name functions take SI; where a caller leaves it 0, it is not
// loaded (every DOS function keeps SI unless it returns something in it).
__attribute__((always_inline)) inline int int21(dos_registers *registers)
{
    bool carry;
    if (__builtin_constant_p(registers->si) && registers->si == 0)
        asm volatile("int $0x21"
                     : "+a"(registers->ax), "+b"(registers->bx), "+c"(registers->cx),
                       "+d"(registers->dx), "=@ccc"(carry)
                     :
                     : "memory");
    else
        asm volatile("int $0x21"
                     : "+a"(registers->ax), "+b"(registers->bx), "+c"(registers->cx),
                       "+d"(registers->dx), "+S"(registers->si), "=@ccc"(carry)
                     :
                     : "memory");
    return carry ? -1 : 0;
}

// The 16-bit offset of an object in the data group.
inline unsigned short offset_of(const void *object)
{
    return static_cast<unsigned short>(reinterpret_cast<unsigned long>(object));
}
// That of a block of bytes (a read's buffer): the same.
#define offset_of_block offset_of
#endif

#endif
