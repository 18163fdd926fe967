#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

The seeds are committed; run this again only to change them. Archives are
made with Python's zipfile, p7zip's 7z and by hand (RAR 4, stored), so no
archive of unknown origin is involved.
"""
import json
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def compact(document):
    return json.dumps(document, separators=(",", ":"), ensure_ascii=False)


def catalogue(version="1.0.0", game_version="1.0", feedback=None):
    document = {
        "retcode": 0,
        "data": {
            "sweet_conf": {
                "min_version": version,
                "triple_list": [{"theme": "tide", "states": ["calm", "swell"], "limit": 2}],
                "web_script": {"url": "", "sign": "", "index_sign": ""},
                "resources": [
                    {"style": "tide", "lang_name": [{"lang": "en", "name": "Tide"}], "cover": "http://h/c.png",
                     "size": "2048", "videos": [
                         {"key": "calm", "video": "http://h/v/calm.mp4?x=1", "sign": "0" * 32, "size": "1024"},
                         {"key": "swell", "video": "http://h/v/swell.webm", "sign": "f" * 32, "size": "1024"}]},
                    {"style": "cover-only", "cover": "http://h/c2.png"},
                ]},
            "group_videos": {
                "min_version": game_version,
                "video_groups": [{"lang_name": [{"lang": "en", "name": "Games"}], "videos": [
                    {"vid": "7", "video": "https://h/g/seven.mp4", "sign": "a" * 32, "size": "10",
                     "type": "VideoTypeVoiced", "key": "k"}]}]},
        },
    }
    if feedback:
        document["data"]["web_conf"] = {"conf_list": [{"key": "feedback", "val": feedback}]}
    return document


def catalogue_seeds():
    first = catalogue()
    put("catalogue_reply", "first", compact(first))
    put("catalogue_reply", "newer", compact(first) + "\0" + compact(catalogue("1.0.10", "2.0", "http://h/fb")))
    put("catalogue_reply", "failed-retcode", compact({"retcode": 5, "data": {}}))
    with open(os.path.join(HERE, "../../tests/update/catalogue.json"), encoding="utf-8") as fixture:
        put("catalogue_reply", "odd-names", fixture.read())
    # model.dd: a QDataStream'd QByteArray, a 32-bit big-endian count first.
    body = compact(first).encode("utf-8")
    put("model_file", "catalogue", struct.pack(">I", len(body)) + body)
    put("model_file", "retcode-only", struct.pack(">I", 13) + b'{"retcode":0}')
    put("model_file", "null-array", b"\xff\xff\xff\xff")


def release_seeds():
    offer = {"has_update": "true", "update_type": 1, "package_name": "haloscape",
             "package_version": "1.2.0.0", "package_url": "http://127.0.0.1:8080/packages/haloscape-1.2.0.0.zip",
             "package_md5": "0123456789abcdef0123456789abcdef"}
    put("release_reply", "offer", compact(offer))
    put("release_reply", "mandatory", compact(dict(offer, update_type=2, has_update=True)))
    put("release_reply", "none", compact({"has_update": "false"}))


def media_seeds():
    put("media_scheme", "whole", "haloscape://vesk/?theme=tide&state=calm\n")
    put("media_scheme", "from-start", "haloscape://vesk/?theme=tide&state=calm\nbytes=0-\n")
    put("media_scheme", "middle", "haloscape://vesk/?theme=tide&state=calm\nbytes=500-999\n")
    put("media_scheme", "suffix", "haloscape://vesk/?theme=tide&state=calm\nbytes=-100\n1000")
    put("media_scheme", "game", "haloscape://game/?id=7\nbytes=0-0\n")
    put("media_scheme", "empty-media", "haloscape://vesk/?theme=tide&state=swell\nbytes=0-\n")


def minidump_seed():
    """A dump as the Linux handler writes it: system info, the exception,
    one thread with its context and a little stack, one module with its
    build id, and the memory map text."""
    stack_start = 0x7FFD00000000
    context = bytearray(1232)
    struct.pack_into("<I", context, 48, 0x0010000F)  # contextFlags: amd64, all parts
    struct.pack_into("<QQ", context, 152, stack_start + 16, stack_start + 32)  # rsp, rbp
    struct.pack_into("<Q", context, 248, 0x401000)  # rip
    stack = bytes(range(64))
    name = "/usr/bin/true".encode("utf-16-le")
    name_blob = struct.pack("<I", len(name)) + name
    build_id = struct.pack("<I", 0x4270454C) + bytes(range(20))

    # Header and directory first, then the blobs the streams point at, then
    # the streams.
    stream_count = 5
    context_rva = 32 + 12 * stream_count
    stack_rva = context_rva + len(context)
    name_rva = stack_rva + len(stack)
    build_id_rva = name_rva + len(name_blob)
    blobs = bytes(context) + stack + name_blob + build_id

    system_info = struct.pack("<HHHBBIIIIIHH3IIII", 9, 6, 0, 2, 1, 6, 1, 0, 0x8201, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    record = struct.pack("<IIQQII15Q", 11, 1, 0, 0x401000, 0, 0, *([0] * 15))  # SIGSEGV, SEGV_MAPERR
    exception = struct.pack("<II", 4242, 0) + record + struct.pack("<II", len(context), context_rva)
    thread = struct.pack("<IIIIQQIIII", 4242, 0, 0, 0, 0, stack_start, len(stack), stack_rva, len(context),
                         context_rva)
    module = struct.pack("<QIIII13IIIIIQQ", 0x400000, 0x1000, 0, 0, name_rva, *([0] * 13), len(build_id),
                         build_id_rva, 0, 0, 0, 0)
    maps = b"00400000-00401000 r-xp 00000000 00:00 0 /usr/bin/true\n"
    streams = [(7, system_info), (6, exception), (3, struct.pack("<I", 1) + thread),
               (4, struct.pack("<I", 1) + module), (0x47670009, maps)]
    assert len(streams) == stream_count

    directory = b""
    body = b""
    at = build_id_rva + len(build_id)
    for kind, data in streams:
        directory += struct.pack("<III", kind, len(data), at + len(body))
        body += data
    header = struct.pack("<IIIIIIQ", 0x504D444D, 0xA793, stream_count, 32, 0, 0, 0)
    put("minidump", "segv", header + directory + blobs + body)


def frame(message):
    payload = message.encode("utf-8")
    return struct.pack(">I", len(payload)) + payload


def instance_seeds():
    put("instance_message", "quit", b"\xff" + frame("request:quit"))
    put("instance_message", "raise-in-pieces", b"\x02" + frame("raise_window_noop"))
    put("command_line", "quit", "--quit")
    put("command_line", "several", "-platform\0xcb\0--mute\0--hide\0--unknown")
    put("command_line", "help", "-h")
    put("instance_message", "add-request", b"\x05" + frame("\x02add:/home/u/Videos/clip.mp4"))
    put("command_line", "add-relative", "--add\0clip.mp4")
    put("command_line", "add-several", "--add=https://example.com/wall\0--add\0page\0--mute")
    put("command_line", "add-file-url", "--add\0file:clip.mp4")


def host_channel_seeds():
    # The first byte is the size of the pieces less one.
    program = [{"op": "open", "id": 1, "output": "HDMI-A-1", "geometry": [0, 0, 1920, 1080]},
               {"op": "load", "id": 1, "url": "file:///tmp/player/index.html", "model": "/tmp/model.dd"},
               {"op": "pause", "id": 1, "paused": True}]
    lines = "\n".join(compact(m) for m in program) + "\n  \n"
    lines += compact({"op": "move", "id": 1, "output": "DP-1", "geometry": [1920, 0, 2560, 1440]}) + "\n"
    put("host_channel", "program", b"\x03" + (lines + '{"op":"quit"').encode())
    put("host_channel", "hello", b"\x07" + (compact({"op": "hello", "pid": 42, "placement": "layer-shell"}) + "\n" +
                                           compact({"op": "loaded", "id": 1, "ok": True}) + "\n").encode())
    put("host_channel", "odd-lines", b"\xff" + (compact({"op": "message", "id": 2, "text": "a\nb"}) +
                                               "\r\nnot json\n[1,2]\n" +
                                               compact({"op": "exposed", "id": 2, "exposed": False}) + "\n").encode())


def signature_seeds():
    # Signature text, key text, package bytes; "*" is the true signature or key.
    package = b"PK\x03\x04 a package"
    put("package_signature", "genuine", b"*\0*\0" + package)
    put("package_signature", "malformed", b"not base64!\0*\0" + package)
    put("package_signature", "other-key", b"*\0o9I6OItWB7l+H4sso8BzfyhWSpB7na3dvr+PqD9r5n4=\0" + package)
    put("package_signature", "zero-signature", b" " + b"A" * 86 + b"== \0*\0")


def catalog_seeds():
    manifest = {"min_version": "1.0.0", "group": {"zh-cn": "我的合集", "en-us": "My collection"},
                "videos": {"ocean.mp4": {"id": "ocean", "sound": False,
                                         "names": {"zh-cn": "海洋", "en-us": "Ocean"}}}}
    put("catalog_manifest", "manifest", json.dumps(manifest, ensure_ascii=False, indent=2) + "\n")
    # After the NUL byte: the videos' bytes, here with a sound track each way.
    put("catalog_manifest", "webm-with-sound", compact({"videos": {"night sky.webm": {"id": "sky"}}}).encode() +
        b"\0\x1aE\xdf\xa3 A_OPUS")
    put("catalog_manifest", "mp4-with-sound", b"{}\0\0\0\0\x18ftypisom....hdlr" + b"\0" * 8 + b"soun")


def rar4_stored(name, data):
    def block(head_type, flags, fields):
        size = 7 + len(fields)
        rest = struct.pack("<BHH", head_type, flags, size) + fields
        return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest

    marker = b"Rar!\x1a\x07\x00"
    main = block(0x73, 0, struct.pack("<HI", 0, 0))
    encoded = name.encode("utf-8")
    fields = struct.pack("<IIBIIBBHI", len(data), len(data), 3, zlib.crc32(data), 0x5A000000, 20, 0x30,
                         len(encoded), 0o100644 << 0) + encoded
    file_header = block(0x74, 0x8000, fields)
    end = block(0x7B, 0x4000, b"")
    return marker + main + file_header + data + end


def archive_seeds():
    # The first byte picks the suffix: 0 zip, 1 7z, 2 rar.
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "a.zip")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("dist/", b"")
            archive.writestr("dist/index.html", b"<html>player</html>\n")
            link = zipfile.ZipInfo("dist/current")
            link.external_attr = (0o120777 << 16)
            archive.writestr(link, b"index.html")
        with open(path, "rb") as source:
            put("archive", "zip-with-link", b"\x00" + source.read())

        tree = os.path.join(work, "tree")
        os.makedirs(os.path.join(tree, "dist"))
        with open(os.path.join(tree, "dist", "index.html"), "w") as page:
            page.write("<html>player</html>\n")
        os.symlink("index.html", os.path.join(tree, "dist", "current"))
        seven = os.path.join(work, "a.7z")
        if shutil.which("7z"):
            subprocess.run(["7z", "a", "-snl", "-bd", "-mx=1", seven, "dist"], cwd=tree, check=True,
                           stdout=subprocess.DEVNULL)
            with open(seven, "rb") as source:
                put("archive", "7z-with-link", b"\x01" + source.read())
    put("archive", "rar4-stored", b"\x02" + rar4_stored("dist/index.html", b"<html>player</html>\n"))


def updater_seeds():
    argument = {"pkg_dir": "/home/u/.cache/Brenlo/Haloscape/haloscapecache/update/haloscape-1.2.zip",
                "exe_dir": "/opt/haloscape/lib/haloscape/haloscape", "pid": 4242,
                "pkg_md5": "0123456789abcdef0123456789abcdef", "log_dir": "/home/u/.local/state/log"}
    put("updater_arguments", "program", compact(argument))
    put("updater_arguments", "minimal", compact(dict((k, argument[k]) for k in ("pkg_dir", "exe_dir", "pid",
                                                                              "pkg_md5"))))
    put("updater_journal", "interrupted", "D\tsub\nA\tsub/new\nR\thaloscape\nR\tsub/file\n")
    put("updater_journal", "cut-short", "R\thaloscape\nA\tsub/ne")
    # The sandbox's installation has "data", a link to a folder of the user's.
    put("updater_journal", "through-linked-folder", "D\tsub\nA\tdata/readme\nR\tsub/file\n")


if __name__ == "__main__":
    catalogue_seeds()
    release_seeds()
    media_seeds()
    minidump_seed()
    instance_seeds()
    archive_seeds()
    updater_seeds()
    host_channel_seeds()
    signature_seeds()
    catalog_seeds()
