// The contents tree's reading of "contents.cnt" files: the parser of contents.html, run with node.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const page = fs.readFileSync(path.join(__dirname, "..", "contents.html"), "utf8");
const script = page.match(/<script>([\s\S]*?)<\/script>/)[1];
const { parseContents, decodeText, loadContents } =
  new Function(script + "\nreturn { parseContents, decodeText, loadContents };")();

// The file lies in the folder pkg/ of a site.
const BASE = "http://127.0.0.1:8000/pkg/contents.cnt";
const SITE = "http://127.0.0.1:8000/";

// Six lines of a record: label, icon, page, documentation, child contents file, child folder.
const record = (label, page = "", childFolder = "") =>
  [label, "../webviewer/class.gif", page, "", childFolder && childFolder + "contents.cnt", childFolder];

// The tree as lines: indentation by depth, then label, page and child contents file (site-relative).
function outline(records, depth = 0) {
  const lines = [];
  for (const r of records) {
    const site = (href) => href.replace(SITE, "");
    lines.push("  ".repeat(depth) + [r.label, site(r.page), site(r.childFile)].join("|"));
    lines.push(...outline(r.children, depth + 1));
  }
  return lines;
}

const cases = [
  {
    name: "the output folder's file: its title line, then records",
    top: true,
    lines: ["View documentation", ...record("Model", "../proj.htm"), ...record("Logical View", "lv.htm", "lv/")],
    title: "View documentation",
    tree: ["Model|proj.htm|", "Logical View|pkg/lv.htm|pkg/lv/contents.cnt"],
  },
  {
    name: "several blocks after one record all hold its children",
    lines: [...record("Motor", "motor.htm"), "(", ...record("start"), ")", "(", ...record("speed"), ")",
            ...record("Lamp")],
    title: null,
    tree: ["Motor|pkg/motor.htm|", "  start||", "  speed||", "Lamp||"],
  },
  {
    name: "blocks nest, and a closed block's next record is a sibling of its owner",
    lines: [...record("Motor"), "(", ...record("Drive"), "(", ...record("run"), ")", ...record("Brake"), ")",
            ...record("Lamp")],
    title: null,
    tree: ["Motor||", "  Drive||", "    run||", "  Brake||", "Lamp||"],
  },
  {
    name: "a cut-off record ends the file; what came before stays",
    lines: [...record("Motor"), "Lamp", "../webviewer/class.gif"],
    title: null,
    tree: ["Motor||"],
  },
  {
    name: "elements named \"(\" and \")\" are records, not block markers; one backslash comes off",
    lines: [...record("Pkg", "pkg.htm"), "(", ...record("\\(", "(.htm"), ...record("\\)"),
            ...record("\\\\("), ")", ...record("\\x("), ...record("Lamp")],
    title: null,
    tree: ["Pkg|pkg/pkg.htm|", "  (|pkg/(.htm|", "  )||", "  \\(||", "\\x(||", "Lamp||"],
  },
  {
    name: "percent-encoded hrefs and a first segment with a colon lead to the files written",
    lines: [...record("Wait:Timer", "./wait:timer.htm"), ...record("Ready?", "ready%3F.htm"),
            ...record("Gr\u00fc\u00dfe", "gr%C3%BC%C3%9Fe%20x.htm", "c%23mode/")],
    title: null,
    tree: ["Wait:Timer|pkg/wait:timer.htm|", "Ready?|pkg/ready%3F.htm|",
           "Gr\u00fc\u00dfe|pkg/gr%C3%BC%C3%9Fe%20x.htm|pkg/c%23mode/contents.cnt"],
  },
  {
    name: "an empty file",
    lines: [],
    title: null,
    tree: [],
  },
  {
    name: "in a file below the top, a first line \"View documentation\" is an element's label",
    lines: [...record("View documentation", "view.htm"), ...record("Lamp")],
    title: null,
    tree: ["View documentation|pkg/view.htm|", "Lamp||"],
  },
  {
    name: "the top file: an element named \"View documentation\" after the title is a record",
    top: true,
    lines: ["View documentation", ...record("Model", "../proj.htm"), "(", ...record("View documentation"), ")"],
    title: "View documentation",
    tree: ["Model|proj.htm|", "  View documentation||"],
  },
];

for (const c of cases) {
  const text = c.lines.map((line) => line + "\n").join("");
  const top = parseContents(text, BASE, c.top);
  assert.equal(top.title, c.title, c.name);
  assert.deepEqual(outline(top.records), c.tree, c.name);
}

// Icons and documentation links are taken relative to the file's folder.
const [motor] = parseContents(["Motor", "../webviewer/class.gif", "motor.htm", "motor.txt", "", ""].join("\n") + "\n",
                              BASE).records;
assert.equal(motor.icon, SITE + "webviewer/class.gif");
assert.equal(motor.documentation, SITE + "pkg/motor.txt");

// Text is read as UTF-8 when it is, else as windows-1252 (a site written in a single-byte set).
const utf8 = Buffer.from("Fu\u00dfg\u00e4nger \u20ac5 \u4ea4\u901a \ud83d\udea6\n", "utf8");
assert.equal(decodeText(utf8), "Fu\u00dfg\u00e4nger \u20ac5 \u4ea4\u901a \ud83d\udea6\n");
assert.equal(decodeText(Buffer.from([0x46, 0x75, 0xdf, 0x67, 0xe4, 0x6e, 0x67, 0x65, 0x72])), "Fu\u00dfg\u00e4nger");

// A site read through a web server: the model page (the top file's first record) declares the
// charset the contents files are read in. The label "Preis 5€" in each set's bytes.
async function readSite(modelPage, labelBytes) {
  const files = {
    [SITE + "contents.cnt"]: Buffer.concat([Buffer.from(["View documentation", "Model", "", "proj.htm", "", "", "",
                                                         ""].join("\n")), labelBytes,
                                            Buffer.from("\n\n\n\npkg/contents.cnt\npkg/\n")]),
    [SITE + "pkg/contents.cnt"]: Buffer.concat([Buffer.from("View documentation\n\n\n\n\n\n"), labelBytes,
                                                Buffer.from("\n\n\n\n\n\n")]),
  };
  if (modelPage !== null) files[SITE + "proj.htm"] = Buffer.from(modelPage);
  globalThis.fetch = async (url) => {
    const bytes = files[url];
    return { ok: !!bytes, status: bytes ? 200 : 404, statusText: bytes ? "OK" : "Not Found", url,
             arrayBuffer: async () => new Uint8Array(bytes).buffer };
  };
  const top = await loadContents(SITE + "contents.cnt", true);
  const child = await loadContents(top.records[1].childFile);
  return [top.title, ...top.records.map((r) => r.label), ...child.records.map((r) => r.label)];
}

const head = (charset) => "<html>\n<head>\n<meta name=\"Generated by Orvane Veskel Halcyne\" content=\"\">\n" +
  "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">\n</head>\n";
const latin9 = Buffer.from([0x50, 0x72, 0x65, 0x69, 0x73, 0x20, 0x35, 0xa4]);
const charsetCases = [
  { name: "ISO-8859-15 declared", page: head("iso-8859-15"), bytes: latin9, label: "Preis 5\u20ac" },
  { name: "UTF-8 declared", page: head("UTF-8"), bytes: Buffer.from("Preis 5\u20ac"), label: "Preis 5\u20ac" },
  { name: "KOI8-R declared", page: head("koi8-r"), bytes: Buffer.from([0xe3, 0xc5, 0xce, 0xc1, 0x20, 0x35]),
    label: "\u0426\u0435\u043d\u0430 5" },
  { name: "windows-1255 declared", page: head("windows-1255"), bytes: Buffer.from([0xf8, 0xee, 0xe6, 0xe5, 0xf8]),
    label: "\u05e8\u05de\u05d6\u05d5\u05e8" },
  { name: "ISO-8859-1 declared", page: "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=iso-8859-1\">",
    bytes: latin9, label: "Preis 5\u00a4" },
  { name: "no model page: UTF-8 or else windows-1252", page: null, bytes: latin9, label: "Preis 5\u00a4" },
];

(async () => {
  for (const c of charsetCases)
    assert.deepEqual(await readSite(c.page, c.bytes),
                     ["View documentation", "Model", c.label, "View documentation", c.label], c.name);
  console.log(cases.length + 2 + charsetCases.length + " cases passed");
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
