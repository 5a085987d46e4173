#!/usr/bin/python3
"""Runs a test server script with pyftpdlib's passive ports limited to a range, so that the slow
link of bench_publish can forward them: bench_publish starts the FTP servers with this file as
KURZ_PYTHON and the range "LO-HI" in KURZ_BENCH_PASSIVE_PORTS.

Usage: passiveports.py SCRIPT [ARGUMENT...]
"""
import os
import runpy
import sys

from pyftpdlib.handlers import FTPHandler

low, high = (int(x) for x in os.environ["KURZ_BENCH_PASSIVE_PORTS"].split("-"))
FTPHandler.passive_ports = list(range(low, high + 1))
script = sys.argv[1]
sys.argv = sys.argv[1:]
sys.path.insert(0, os.path.dirname(os.path.abspath(script)))
runpy.run_path(script, run_name="__main__")
