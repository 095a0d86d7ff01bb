// The frame page's reading of a picture applet's regions ("nodes"), run with node.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const page = fs.readFileSync(path.join(__dirname, "..", "frames.html"), "utf8");
const script = page.match(/<script>([\s\S]*?)<\/script>/)[1];
const { parseNodes } = new Function(script + "\nreturn { parseNodes };")();

const cases = [
  { name: "no regions", nodes: "", regions: [] },
  {
    name: "a rectangle and a line's outline, each with its link",
    nodes: "4,48,24,48,40,80,40,80,24,motor.htm;4,0,0,9,0,9,4,0,4,../looseends/assoc-a-b.htm;",
    regions: [
      { coords: [48, 24, 48, 40, 80, 40, 80, 24], href: "motor.htm" },
      { coords: [0, 0, 9, 0, 9, 4, 0, 4], href: "../looseends/assoc-a-b.htm" },
    ],
  },
  // A line view of fewer than two points has a region without points.
  { name: "a region without points", nodes: "0,lamp.htm;", regions: [{ coords: [], href: "lamp.htm" }] },
  { name: "a link with a comma stays whole", nodes: "0,a,b.htm;", regions: [{ coords: [], href: "a,b.htm" }] },
  { name: "encoded links stay as written", nodes: "0,a%3Bb.htm;0,./wait:timer.htm;",
    regions: [{ coords: [], href: "a%3Bb.htm" }, { coords: [], href: "./wait:timer.htm" }] },
  { name: "a region cut short is left out", nodes: "4,1,2,3;2,1,1,2,2,x.htm;",
    regions: [{ coords: [1, 1, 2, 2], href: "x.htm" }] },
];
for (const c of cases) assert.deepEqual(parseNodes(c.nodes), c.regions, c.name);

console.log(cases.length + " cases passed");
