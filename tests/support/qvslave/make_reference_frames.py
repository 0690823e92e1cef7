#!/usr/bin/python3
"""Reference exchanges for the QV test slave, built from the wire format alone.

Usage: make_reference_frames.py SANDBOX OUTPUT

Fills the empty folder SANDBOX with the controller tree the exchanges work on
and writes OUTPUT, one item a line:
    case NAME version=V answer=N   a new slave over SANDBOX (version V, answer
                                   datagrams of at most N bytes)
    q HEX                          a datagram of the master
    a HEX | a -                    the slave's exact reply, or no reply
    file PATH HEX                  a file the tree must hold after all cases
Nothing here comes from the slave's code: datagrams, frames, CRCs (crcmod)
and compression (zlib) are made from the protocol's layout.
"""

import os
import struct
import sys
import zlib

import crcmod.predefined

CRC16_ARC = crcmod.predefined.mkCrcFun('crc-16')  # reflected 0x8005, init 0
CRC32 = crcmod.predefined.mkCrcFun('crc-32')      # the zlib / ISO-HDLC CRC

QUERY, START, END, NEXT = 0x01, 0x02, 0x04, 0x08
PING, DIR_LIST, DELETE_FILE, DOWNLOAD_FILE, SEND_FILE, IO_SIZE = 1, 3, 4, 7, 8, 12
QUERY_DATA_CODES = (SEND_FILE, 10, 13)
ENOENT = 2


def datagram(session, sequence, flags, version, data=b''):
    head = struct.pack('<HIHHBB', session, sequence, len(data), 0, flags, version << 3)
    crc = CRC16_ARC(head + data)
    return head[:8] + struct.pack('<H', crc) + head[10:] + data


def text(value):
    raw = value.encode('utf-8')
    return struct.pack('<H', len(raw)) + raw + b'\0'


def status(code=0, message=''):
    return struct.pack('<I', code) + text(message)


def frame(kind, options=b'', chunks=None, compression=0, data_length=0):
    body = struct.pack('<BBI', kind, compression, len(options)) + options
    if chunks is not None:
        for chunk in chunks:
            body += struct.pack('<H', len(chunk)) + chunk
        body += b'\0\0'
    return body + struct.pack('<QI', data_length, CRC32(body))


def query(kind, options=b'', data=None):
    """A query frame as the master writes it without compression."""
    if kind in QUERY_DATA_CODES:
        chunks = [data[i:i + 65535] for i in range(0, len(data or b''), 65535)]
        return frame(kind, options, chunks, 0, len(data or b''))
    return frame(kind, options)


def compressed_query(kind, options=b''):
    """A query without data section written with compression on: the
    prefix says zlib, nothing else changes."""
    return frame(kind, options, None, 1)


def entry(path, name):
    info = os.lstat(path)
    return struct.pack('<IIIQQ', info.st_mode, info.st_uid, info.st_gid,
                       int(info.st_mtime), info.st_size) + text(name)


def listing(folder):
    names = sorted(os.listdir(folder), key=lambda n: n.encode('utf-8'))
    return [entry(os.path.join(folder, n), n) for n in names]


def answer_of_entries(entries, compression):
    length = sum(len(e) for e in entries)
    if not compression:
        return frame(0x80 | DIR_LIST, status(), entries, 0, length)
    packer = zlib.compressobj()
    chunks = [packer.compress(e) + packer.flush(zlib.Z_SYNC_FLUSH) for e in entries]
    chunks.append(packer.flush(zlib.Z_FINISH))
    return frame(0x80 | DIR_LIST, status(), chunks, 1, length)


class Slave:
    """Writes one case: the master's datagrams and the replies they must get."""

    def __init__(self, out, name, version=2, answer_size=65535):
        self.out = out
        self.version = version
        self.answer_room = answer_size - 12
        self.session = 0
        out.write(f'case {name} version={version} answer={answer_size}\n')

    def exchange(self, query_stream, answer_stream, query_size=65535):
        self.session += 1
        room = query_size - 12
        pieces = [query_stream[i:i + room] for i in range(0, len(query_stream), room)]
        sequence = 0
        for index, piece in enumerate(pieces):
            first, last = index == 0, index == len(pieces) - 1
            flags = QUERY | (START if first else 0) | (END if last else 0)
            # The master announces version 2 in a query's first datagram and
            # the peer's version after that.
            version = 2 if first else self.version
            self.out.write(f'q {datagram(self.session, sequence, flags, version, piece).hex()}\n')
            sequence += len(piece)
            if not last:
                ack = b'\0\0' if self.version == 0 else datagram(self.session, sequence, 0, 2)
                self.out.write(f'a {ack.hex()}\n')
        parts = [answer_stream[i:i + self.answer_room]
                 for i in range(0, len(answer_stream), self.answer_room)]
        for index, part in enumerate(parts):
            if index > 0:
                request = b'\0\0' if self.version == 0 else datagram(self.session, sequence, QUERY | NEXT, 2)
                self.out.write(f'q {request.hex()}\n')
            flags = (START if index == 0 else 0) | (END if index == len(parts) - 1 else 0)
            self.out.write(f'a {datagram(self.session, sequence, flags, self.version, part).hex()}\n')
            sequence += len(part)

    def silence(self, raw):
        self.out.write(f'q {raw.hex()}\na -\n')


def make_tree(root):
    os.makedirs(os.path.join(root, 'dir', 'sub'))
    os.makedirs(os.path.join(root, 'up'))
    with open(os.path.join(root, 'dir', 'a.txt'), 'wb') as f:
        f.write(b'hello\n')
    with open(os.path.join(root, 'dir', 'b.bin'), 'wb') as f:
        f.write(bytes(range(256)) * 4)
    for name, stamp in (('dir/a.txt', 1700000000), ('dir/b.bin', 1700000100),
                        ('dir/sub', 1700000200), ('dir', 1700000300)):
        os.utime(os.path.join(root, name), (stamp, stamp))


def main():
    root, output = sys.argv[1], sys.argv[2]
    make_tree(root)
    upload = bytes((i * 37) & 0xFF for i in range(100))
    with open(output, 'w') as out:
        slave = Slave(out, 'ping')
        slave.exchange(query(PING), frame(0x80 | PING))

        # The I/O size query bounds every later answer datagram to 64 bytes,
        # so the listing is pulled with NEXT requests.
        slave = Slave(out, 'io-size-and-listing')
        slave.exchange(query(IO_SIZE, struct.pack('<I', 64)), frame(0x80 | IO_SIZE, status()))
        slave.answer_room = 64 - 12
        slave.exchange(query(DIR_LIST, text('/dir')), answer_of_entries(listing(os.path.join(root, 'dir')), False))

        slave = Slave(out, 'compressed-listing')
        slave.exchange(compressed_query(DIR_LIST, text('/dir')),
                       answer_of_entries(listing(os.path.join(root, 'dir')), True))

        slave = Slave(out, 'missing')
        missing = status(ENOENT, 'No such file or directory')
        slave.exchange(query(DELETE_FILE, text('/dir/missing.txt')), frame(0x80 | DELETE_FILE, missing))
        slave.exchange(query(DIR_LIST, text('/nothing')), frame(0x80 | DIR_LIST, missing))
        slave.exchange(query(DOWNLOAD_FILE, struct.pack('<QQ', 0, 2**64 - 1) + text('/dir/none')),
                       frame(0x80 | DOWNLOAD_FILE, missing))

        # An upload in datagrams of 43 bytes, each acknowledged, then the
        # file comes back compressed.
        slave = Slave(out, 'upload-and-download', 2, 200)
        slave.exchange(query(SEND_FILE, struct.pack('<QQ', 0, len(upload)) + text('/up/new.bin'), upload),
                       frame(0x80 | SEND_FILE, status()), 43)
        packed = zlib.compressobj()
        stream = packed.compress(upload) + packed.flush()
        slave.exchange(compressed_query(DOWNLOAD_FILE, struct.pack('<QQ', 0, 2**64 - 1) + text('/up/new.bin')),
                       frame(0x80 | DOWNLOAD_FILE, status(), [stream], 1, len(upload)))
        # A NEXT for a sequence number that no answer datagram carries, and
        # a datagram with a damaged CRC-16, get no reply.
        slave.silence(datagram(slave.session, 0, QUERY | NEXT, 2))
        bad = bytearray(datagram(slave.session + 1, 0, QUERY | START | END, 2, query(PING)))
        bad[8] ^= 0xFF
        slave.silence(bytes(bad))

        slave = Slave(out, 'version-0', 0, 20)
        slave.exchange(query(PING), frame(0x80 | PING), 20)
        slave.exchange(query(DELETE_FILE, text('/dir/a.txt')), frame(0x80 | DELETE_FILE, status()), 20)

        out.write(f'file /up/new.bin {upload.hex()}\n')


if __name__ == '__main__':
    main()
