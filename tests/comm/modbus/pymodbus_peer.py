#!/usr/bin/python3
"""A standard Modbus slave for the master's tests, played by pymodbus.

TCP: listens on 127.0.0.1, port 0, and prints "PORT <n>" once it serves.
RTU: serves the serial device given (one end of a pty pair) and prints
"READY" once it is open.

The datastore runs in zero mode (wire address 0 is register 1) and starts
with known values: discrete input n is on when n is a multiple of 3, input
register n holds 1000 + n, coils and holding registers hold 0 (n counted
from 0 on the wire). It ends by itself after --lifetime seconds, should the
test that started it not end it first.
"""

import argparse
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

SIZE = 1000


def datastore():
    slave = ModbusSlaveContext(
        di=ModbusSequentialDataBlock(0, [int(n % 3 == 0) for n in range(SIZE)]),
        co=ModbusSequentialDataBlock(0, [0] * SIZE),
        hr=ModbusSequentialDataBlock(0, [0] * SIZE),
        ir=ModbusSequentialDataBlock(0, [1000 + n for n in range(SIZE)]),
        zero_mode=True)
    return ModbusServerContext(slaves=slave, single=True)


async def serve_tcp():
    server = ModbusTcpServer(datastore(), framer=ModbusSocketFramer, address=("127.0.0.1", 0))
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(f"PORT {server.server.sockets[0].getsockname()[1]}", flush=True)
    await task


async def serve_rtu(device):
    server = ModbusSerialServer(datastore(), framer=ModbusRtuFramer, port=device,
                                baudrate=115200, bytesize=8, parity="N", stopbits=1, timeout=0.005)
    await server.start()
    if server.transport is None:
        sys.exit("cannot open " + device)
    print("READY", flush=True)
    await server.serve_forever()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--device", help="serve RTU on this serial device instead of TCP")
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    serving = serve_rtu(args.device) if args.device else serve_tcp()
    try:
        await asyncio.wait_for(serving, args.lifetime)
    except asyncio.TimeoutError:
        pass


if __name__ == "__main__":
    asyncio.run(main())
