#!/usr/bin/env python3
"""Checks a listing against docs/listing.schema.json.

    check_listing_json.py SCHEMA FILE           FILE is one JSON document
    check_listing_json.py SCHEMA FILE --lines   FILE has one record a line
    check_listing_json.py SCHEMA FILE --audit   FILE is an audit (vortel --audit --json)
    check_listing_json.py SCHEMA FILE --collection   FILE is a collection's --json
    check_listing_json.py SCHEMA FILE --collection-lines   a collection's --json-lines

Exit 0 when it fits, 1 with the first misfit on stderr. It knows the parts
of JSON Schema 2020-12 that the listing's schema uses, so the tests need
nothing but python3; a keyword it does not know is an error, never passed
over.
"""
import json
import re
import sys

KNOWN = {"$schema", "$id", "$defs", "title", "description", "type", "required", "properties",
         "items", "maxItems", "minItems", "minimum", "pattern", "const", "enum", "$ref", "allOf", "anyOf", "oneOf",
         "if", "then", "else", "not", "dependentRequired"}

TYPES = {
    "object": lambda v: isinstance(v, dict),
    "array": lambda v: isinstance(v, list),
    "string": lambda v: isinstance(v, str),
    "boolean": lambda v: isinstance(v, bool),
    "null": lambda v: v is None,
    "integer": lambda v: (isinstance(v, int) and not isinstance(v, bool)) or
                         (isinstance(v, float) and v.is_integer()),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
}


class Misfit(Exception):
    pass


def resolve(root, ref):
    if ref == "#":
        return root
    if not ref.startswith("#/"):
        raise Misfit(f"reference {ref} is not within the schema")
    node = root
    for part in ref[2:].split("/"):
        node = node[part]
    return node


def check(root, schema, value, where):
    unknown = set(schema) - KNOWN
    if unknown:
        raise Misfit(f"schema keyword(s) {sorted(unknown)} not known to this checker")
    if "$ref" in schema:
        check(root, resolve(root, schema["$ref"]), value, where)
    if "type" in schema:
        types = schema["type"] if isinstance(schema["type"], list) else [schema["type"]]
        if not any(TYPES[t](value) for t in types):
            raise Misfit(f"{where}: {value!r} is not of type {types}")
    if "const" in schema and (value != schema["const"] or type(value) is not type(schema["const"])):
        raise Misfit(f"{where}: {value!r} is not {schema['const']!r}")
    if "enum" in schema and value not in schema["enum"]:
        raise Misfit(f"{where}: {value!r} is not one of {schema['enum']}")
    if isinstance(value, dict):
        for key in schema.get("required", []):
            if key not in value:
                raise Misfit(f"{where}: {key} missing")
        for key, sub in schema.get("properties", {}).items():
            if key in value:
                check(root, sub, value[key], f"{where}.{key}")
        for key, needed in schema.get("dependentRequired", {}).items():
            if key in value:
                for other in needed:
                    if other not in value:
                        raise Misfit(f"{where}: {key} without {other}")
    if isinstance(value, list):
        if "maxItems" in schema and len(value) > schema["maxItems"]:
            raise Misfit(f"{where}: more than {schema['maxItems']} items")
        if "minItems" in schema and len(value) < schema["minItems"]:
            raise Misfit(f"{where}: fewer than {schema['minItems']} items")
        if "items" in schema:
            for i, item in enumerate(value):
                check(root, schema["items"], item, f"{where}[{i}]")
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        if "minimum" in schema and value < schema["minimum"]:
            raise Misfit(f"{where}: {value} below {schema['minimum']}")
    if isinstance(value, str) and "pattern" in schema and not re.search(schema["pattern"], value):
        raise Misfit(f"{where}: {value!r} does not match {schema['pattern']}")
    for sub in schema.get("allOf", []):
        check(root, sub, value, where)
    if "anyOf" in schema:
        for sub in schema["anyOf"]:
            try:
                check(root, sub, value, where)
                break
            except Misfit:
                pass
        else:
            raise Misfit(f"{where}: fits none of the anyOf choices")
    if "oneOf" in schema:
        fits = 0
        for sub in schema["oneOf"]:
            try:
                check(root, sub, value, where)
                fits += 1
            except Misfit:
                pass
        if fits != 1:
            raise Misfit(f"{where}: fits {fits} of the oneOf choices, not one")
    if "not" in schema:
        try:
            check(root, schema["not"], value, where)
        except Misfit:
            pass
        else:
            raise Misfit(f"{where}: fits what it must not")
    if "if" in schema:
        try:
            check(root, schema["if"], value, where)
            branch = schema.get("then")
        except Misfit:
            branch = schema.get("else")
        if branch is not None:
            check(root, branch, value, where)


def check_collection_lines(root, text):
    """Each board's record, then that board's records, each naming it, as
    one listing's records (listing first, end last) when it was listed."""
    lines = text.split("\n")
    if lines[-1] != "":
        raise Misfit("the last record has no line end")
    boards = []
    for n, line in enumerate(lines[:-1], 1):
        record = json.loads(line)
        check(root, root["$defs"]["record"], record, f"line {n}")
        if "board" not in record:
            raise Misfit(f"line {n}: no board")
        if record["type"] == "board":
            boards.append((record, []))
        elif not boards or boards[-1][0]["board"] != record["board"]:
            raise Misfit(f"line {n}: a record of {record['board']} outside its board")
        else:
            boards[-1][1].append(record)
    if not boards:
        raise Misfit("no board")
    for board, records in boards:
        if board["listed"] and (not records or records[0]["type"] != "listing" or
                                records[-1]["type"] != "end"):
            raise Misfit(f"board {board['board']}: its records do not start with listing "
                         "and end with end")


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] not in (
            "--lines", "--audit", "--collection", "--collection-lines")):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        root = json.load(f)
    with open(argv[2], encoding="utf-8") as f:
        text = f.read()
    try:
        if len(argv) == 4 and argv[3] == "--audit":
            check(root, root["$defs"]["audit"], json.loads(text), "$")
        elif len(argv) == 4 and argv[3] == "--collection":
            check(root, root["$defs"]["collection"], json.loads(text), "$")
        elif len(argv) == 4 and argv[3] == "--collection-lines":
            check_collection_lines(root, text)
        elif len(argv) == 4:
            lines = text.split("\n")
            if lines[-1] != "":
                raise Misfit("the last record has no line end")
            if len(lines) < 3:
                raise Misfit("fewer than two records")
            for n, line in enumerate(lines[:-1], 1):
                record = json.loads(line)
                check(root, root["$defs"]["record"], record, f"line {n}")
            if json.loads(lines[0])["type"] != "listing" or json.loads(lines[-2])["type"] != "end":
                raise Misfit("the records do not start with listing and end with end")
        else:
            check(root, root, json.loads(text), "$")
    except (Misfit, ValueError) as e:
        print(f"{argv[2]}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
