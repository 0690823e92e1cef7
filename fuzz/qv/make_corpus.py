#!/usr/bin/python3
"""Writes the seed corpus of the qv fuzz target (see QvFuzz.cpp for the
input layout): one sound exchange for every kind of command, answers cut
over datagrams, a plug-in query with an interim stage, and a few broken ones.
Run from this folder; the files go to corpus/."""
import os
import struct
import zlib

ASK, SEAL, START, END, V0, STOP, COMMAND = 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40
SOUND = ASK | SEAL | START | END


def record(control, payload, command=None):
    head = bytes([control]) + struct.pack('<H', len(payload))
    return head + (bytes([command]) if command is not None else b'') + payload


def options_string(text):
    return struct.pack('<H', len(text)) + text + b'\0'


def status(code, message=b''):
    return struct.pack('<I', code) + options_string(message)


def frame(code, options=None, chunks=None, compressed=False, length=0):
    body = bytes([code, 1 if compressed else 0])
    if options is None:
        body += struct.pack('<I', 0)
    else:
        body += struct.pack('<I', len(options)) + options
    if chunks is not None:
        for chunk in chunks:
            body += struct.pack('<H', len(chunk)) + chunk
        body += struct.pack('<H', 0)
    return body + struct.pack('<QI', length, zlib.crc32(body))


def entry(name, mode):
    return struct.pack('<IIIQQ', mode, 0, 0, 1700000000, 1234) + options_string(name)


def plugin_options(stage):
    return status(0) + struct.pack('<II', 14, stage)


data = b'[tags]\r\nCount=3\r\n' * 40
seeds = {
    'ping': bytes([0x00]) + record(SOUND, frame(0x81)),
    'list': bytes([0x01]) + record(SOUND, frame(0x83, status(0), [entry(b'tags.ini', 0o100644),
                                                                   entry(b'sub', 0o040755)])),
    'delete_missing': bytes([0x02]) + record(SOUND, frame(0x84, status(2, b'No such file or directory'))),
    'download_plain': bytes([0x0B]) + record(SOUND, frame(0x87, status(0), [data[:300], data[300:]],
                                                         length=len(data))),
    'download_zlib': bytes([0x03]) + record(SOUND, frame(0x87, status(0), [zlib.compress(data)], True,
                                                        len(data))),
    'upload': bytes([0x0C]) + record(SOUND, frame(0x88, status(0))),
    'io_size': bytes([0x05]) + record(SOUND, frame(0x8C, status(0))),
    'plugin_stages': bytes([0x0E]) + record(SOUND, frame(0x8D, plugin_options(1), [b'part one'])) +
                     record(SOUND, frame(0x8D, plugin_options(0), [b'part two'])),
    'plugin_failed': bytes([0x0E]) + record(SOUND, frame(0x8D, status(5, b'Input/output error'))),
    'ping_then_ping': bytes([0x10]) + record(SOUND, frame(0x81)) + record(SOUND, frame(0x81)),
    'stop_and_list': bytes([0x00]) + record(ASK, b'') + record(STOP | COMMAND | SOUND, frame(0x83, status(0), []),
                                                               command=0x01),
    'garbage_and_ack_v0': bytes([0x03]) + record(ASK, b'\x01\x02\x03') + record(0, b'\0\0') +
                          record(ASK | SEAL | V0 | START | END, frame(0x87, status(0), [b'x'], length=1)),
}
split = frame(0x87, status(0), [data], length=len(data))
seeds['download_split'] = (bytes([0x0B]) + record(ASK | SEAL | START, split[:100]) +
                           record(ASK | SEAL, split[100:500]) + record(ASK | SEAL | END, split[500:]))

os.makedirs('corpus', exist_ok=True)
for name, content in seeds.items():
    with open(os.path.join('corpus', name), 'wb') as out:
        out.write(content)
