#!/usr/bin/env python3
"""Makes quenlith.html: the page, its style, its script, its worker and the
converter (WebAssembly inlined by emscripten's SINGLE_FILE) in one file
that works opened from disk with no server and no network.

The worker and the module travel in a <script type="text/plain"> the page
starts from a Blob; the page's own script and style are inline, allowed
by their hashes in the Content-Security-Policy, which otherwise allows
nothing but 'wasm-unsafe-eval', blob: workers and blob:/data: images.

Usage: make_single_file.py --page-dir web --module quenlith-single.js
           --out quenlith.html
"""

import argparse
import base64
import hashlib
import re
import sys


def read(path):
    with open(path, encoding='utf-8') as text:
        return text.read()


def sha256(text):
    digest = hashlib.sha256(text.encode('utf-8')).digest()
    return "'sha256-%s'" % base64.b64encode(digest).decode('ascii')


def carried(text, what):
    """`text` as the content of a script element: it must not end it."""
    if re.search(r'</script', text, re.IGNORECASE):
        sys.exit('%s holds "</script": it cannot travel in the page' % what)
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--page-dir', required=True)
    parser.add_argument('--module', required=True)
    parser.add_argument('--out', required=True)
    args = parser.parse_args()
    page = read(args.page_dir + '/index.html')
    style = read(args.page_dir + '/style.css')
    script = read(args.page_dir + '/page.js')
    worker = read(args.page_dir + '/worker.js')
    module = read(args.module)
    icon = base64.b64encode(
        read(args.page_dir + '/icon.svg').encode('utf-8')).decode('ascii')
    loader = "importScripts('quenlith.js');"
    if loader not in worker:
        sys.exit('worker.js no longer loads the module as expected')
    worker = worker.replace(loader, '// The module comes before this.')
    worker_text = carried(module + '\n' + worker, 'the worker')
    policy = ("default-src 'none'; script-src %s 'wasm-unsafe-eval'; "
              "worker-src blob:; img-src blob: data:; style-src %s; "
              "object-src 'none'; base-uri 'none'; form-action 'none'"
              % (sha256(script), sha256(style)))
    replacements = [
        (r'<meta http-equiv="Content-Security-Policy"\s+content="[^"]*">',
         '<meta http-equiv="Content-Security-Policy"\n      content="%s">'
         % policy),
        (r'<link rel="icon" href="icon.svg" type="image/svg\+xml">',
         '<link rel="icon" href="data:image/svg+xml;base64,%s" '
         'type="image/svg+xml">' % icon),
        (r'<link rel="stylesheet" href="style.css">',
         '<style>%s</style>' % style),
        (r'<script src="page.js" defer></script>',
         '<script type="text/plain" id="worker-source">%s</script>'
         % worker_text),
    ]
    for pattern, replacement in replacements:
        page, count = re.subn(pattern, lambda _: replacement, page, count=1)
        if count != 1:
            sys.exit('index.html no longer has %s' % pattern)
    # At the end of the body the page's script runs once the page is
    # parsed, as defer ran it.
    page = page.replace('</body>', '<script>%s</script>\n</body>'
                        % carried(script, 'page.js'), 1)
    with open(args.out, 'w', encoding='utf-8') as out:
        out.write(page)
    return 0


if __name__ == '__main__':
    sys.exit(main())
