#!/usr/bin/env python3
"""Writes the benchmark's deterministic CSV: 2,000,000 rows of 8 columns.

With --few every column draws from a few hundred values at most, for the
memory check on a file whose columns hold few distinct values.
"""
import random
import sys

FIRST = ["Ann", "Bob", "Cyril", "Dana", "Emil", "Fatima", "Gustav", "Hanna", "Ivan", "Julia",
         "Karim", "Lena", "Mateo", "Nora", "Oskar", "Paula", "Quinn", "Rosa", "Samir", "Tara"]
LAST = ["Berg", "Costa", "Dahl", "Evans", "Fischer", "Garcia", "Horvat", "Ito", "Jensen", "Kowalski",
        "Larsen", "Moreau", "Novak", "Olsen", "Petrov", "Quist", "Rossi", "Silva", "Tanaka", "Weber"]
CITIES = ["Amsterdam", "Berlin", "Copenhagen", "Dublin", "Lisbon", "Madrid", "Oslo", "Vienna"]


def main():
    args = [a for a in sys.argv[1:] if a != "--few"]
    few = "--few" in sys.argv[1:]
    path, rows = args[0], int(args[1]) if len(args) > 1 else 2_000_000
    rng = random.Random(20240601)
    with open(path, "w", newline="") as f:
        f.write("id,name,email,amount,signup_date,active,city,score\n")
        out = []
        for i in range(1, rows + 1):
            first, last = rng.choice(FIRST), rng.choice(LAST)
            amount = rng.randrange(0, 1_000_000) / 100
            key = i
            if few:
                amount = rng.randrange(0, 500) / 4
                key = 1 + rng.randrange(0, 500)
            day = 1 + rng.randrange(0, 28)
            month = 1 + rng.randrange(0, 12)
            year = 2015 + rng.randrange(0, 10)
            score = (rng.randrange(0, 400) / 4) if few else rng.random() * 100
            out.append(f"{key},{first} {last},{first.lower()}{key}@shop.io,"
                       f"{amount:.2f},{year:04d}-{month:02d}-{day:02d},"
                       f"{'true' if rng.random() < 0.5 else 'false'},{rng.choice(CITIES)},"
                       f"{score:.3f}\n")
            if len(out) == 100_000:
                f.write("".join(out))
                out.clear()
        f.write("".join(out))


if __name__ == "__main__":
    main()
