"""What the loopback peers share: their common arguments and telling the starter the port."""
import argparse
import os


def arguments():
    """The arguments every peer takes: --root DIR --log FILE [--port-file FILE] [--port N]."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--port-file")
    ap.add_argument("--port", type=int, default=0)
    return ap


def serve(port, port_file, serve_forever):
    """Prints the chosen port and writes it to the port file (through a rename, so the starter
    never reads half a number), then serves until interrupted."""
    if port_file:
        tmp = port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, port_file)
    print(port, flush=True)
    try:
        serve_forever()
    except KeyboardInterrupt:
        pass
