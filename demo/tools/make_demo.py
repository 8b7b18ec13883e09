#!/usr/bin/python3
"""Generates the demo data folder under demo/data/DEMO: the SY0001.DAT marker, the household
export Picture/picdir.txt (Windows-1252, CR LF, one quote-comma line per household: id, last and
first name, then the four text lines: the names, street, city and phone) and simple
drawn household pictures (no photographs of anyone). Run once; the output is tracked.

    /usr/bin/python3 demo/tools/make_demo.py
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(os.path.dirname(HERE), "data", "DEMO")
PICTURE = os.path.join(DEMO, "Picture")

# (last name, adults, children); every name is made up.
HOUSEHOLDS = [
    ("Anderson", ["Robert", "Linda"], ["Emily", "Jacob"]),
    ("Bauer", ["Klaus", "Ingrid"], []),
    ("Bennett", ["Thomas"], []),
    ("Castillo", ["Luis", "Carmen"], ["Sofía"]),
    ("Clarke", ["Margaret"], []),
    ("Dubois", ["François", "Hélène"], ["Léa", "Théo"]),
    ("Ellison", ["Mark", "Rachel"], ["Noah"]),
    ("Fischer", ["Jürgen", "Monika"], ["Lukas"]),
    ("Fitzgerald", ["Patrick", "Siobhan"], ["Ciara", "Sean", "Aoife"]),
    ("García", ["José", "María"], []),
    ("Gómez", ["Andrés", "Lucía"], ["Mateo"]),
    ("Hansen", ["Søren", "Birgit"], []),
    ("Harris", ["Daniel"], ["Olivia"]),
    ("Hoffmann", ["Stefan", "Anja"], ["Jonas", "Mia"]),
    ("Jackson", ["Earl", "Dorothy"], []),
    ("Jensen", ["Lars", "Karen"], ["Freja"]),
    ("Kowalski", ["Adam", "Ewa"], ["Zofia"]),
    ("Larsen", ["Erik"], []),
    ("López", ["Javier", "Elena"], ["Pablo", "Inés"]),
    ("MacLeod", ["Duncan", "Fiona"], []),
    ("Martin", ["Paul", "Susan"], ["Grace"]),
    ("Meyer", ["Heinz", "Ursula"], []),
    ("Miller", ["James", "Karen"], ["Ethan", "Chloe"]),
    ("Müller", ["Günter", "Käthe"], ["Jörg"]),
    ("Nguyen", ["Minh", "Lan"], ["Bao"]),
    ("Novak", ["Petra"], ["Tomas"]),
    ("O'Brien", ["Kevin", "Mary"], ["Liam", "Nora"]),
    ("Olsen", ["Nils", "Astrid"], []),
    ("Peña", ["Ramón", "Isabel"], ["Lola"]),
    ("Peterson", ["Gary", "Janet"], []),
    ("Quinn", ["Brendan"], []),
    ("Richter", ["Wolfgang", "Renate"], ["Anke"]),
    ("Schäfer", ["Dieter", "Gisela"], []),
    ("Smith", ["John", "Mary"], ["Anna", "Peter"]),
    ("Smith", ["Walter"], []),
    ("Svensson", ["Björn", "Åsa"], ["Elin"]),
    ("Thompson", ["Richard", "Helen"], ["Sarah"]),
    ("Van der Berg", ["Pieter", "Anneke"], []),
    ("Weber", ["Matthias", "Claudia"], ["Felix", "Lena", "Paul"]),
    ("Young", ["Christopher", "Amanda"], ["Tyler"]),
]
STREETS = ["Maple Street", "Oak Avenue", "Church Road", "Elm Court", "Hillcrest Drive",
           "Linden Lane", "Meadow Way", "Parkview Boulevard", "River Road", "Cedar Street",
           "Orchard Lane", "Chapel Hill Road", "Birch Place", "Lakeside Drive"]
TOWNS = [("Fairhaven", "OH", "44"), ("Millbrook", "PA", "17"), ("Greenfield", "IN", "46"),
         ("Brookside", "MI", "49")]
NO_PICTURE = {"Clarke", "Larsen", "Quinn", "Peterson"}  # these households show NoPict.jpg


def main():
    rnd = random.Random(20240611)
    if os.path.isdir(DEMO):
        shutil.rmtree(DEMO)
    os.makedirs(PICTURE)
    open(os.path.join(DEMO, "SY0001.DAT"), "wb").close()  # marks a data folder

    # House ids follow the order households joined, not their names, as in a real database;
    # the export lists them by id.
    ids = sorted(rnd.sample(range(1001, 1400), len(HOUSEHOLDS)))
    households = list(zip(ids, rnd.sample(HOUSEHOLDS, len(HOUSEHOLDS))))
    lines, pictures = [], []
    for house, (last, adults, children) in households:
        first = " & ".join(adults)
        town, state, zip_prefix = rnd.choice(TOWNS)
        address = "%d %s" % (rnd.randint(10, 2999), rnd.choice(STREETS))
        city = "%s, %s %s%03d" % (town, state, zip_prefix, rnd.randint(100, 999))
        phone = "(555) 01%d-%04d" % (rnd.randint(0, 9), rnd.randint(0, 9999))
        # The host's export puts the household's names on the first text line, as the directory
        # prints them under the picture; then the address and the phone number.
        names = "%s, %s" % (last, first)
        fields = [str(house), last, first, names, address, city, phone]
        for f in fields[3:]:
            assert len(f) <= 40, f
        assert len(last) <= 22 and len(first) <= 22
        lines.append(",".join('"%s"' % f for f in fields))
        if last not in NO_PICTURE:
            initials = "".join(w[0] for w in last.replace("'", " ").split() if w[0].isupper())
            pictures.append((os.path.join(PICTURE, "h%d.jpg" % house), initials,
                             len(adults) + len(children), house))
    pictures.append((os.path.join(PICTURE, "NoPict.jpg"), "", 0, 0))

    with open(os.path.join(PICTURE, "picdir.txt"), "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))

    with tempfile.TemporaryDirectory() as tmp:
        tool = os.path.join(tmp, "draw_portraits")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Gui"], check=True,
                               capture_output=True, text=True).stdout.split()
        subprocess.run(["g++", "-std=c++20", "-O1", "-fPIC", os.path.join(HERE, "draw_portraits.cpp"),
                        "-o", tool] + flags, check=True)
        spec = "".join("%s\t%s\t%d\t%d\n" % p for p in pictures)
        subprocess.run([tool], input=spec, text=True, check=True)

    total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(DEMO) for f in fs)
    print("%d households, %d pictures, %d bytes in %s" % (len(lines), len(pictures), total, DEMO))
    if total > 1000000:
        sys.exit("demo data exceeds 1 MB")


if __name__ == "__main__":
    main()
