// The sample model's site in Chromium, as a reader uses it: published by hostsim with PNG pictures
// and again with bitmaps, served on loopback, browsed from the root page. The contents tree shows
// every record of every "contents.cnt" with its icon and opens and closes; pages, diagram pictures
// and the regions of their image maps lead where they say: a click on each state, activity, decision,
// synchronization bar and object of the model's activity diagrams opens that element's page. Any
// console error, page error or failed request fails the test. Screenshots of the root page and of a
// diagram page go to the output folder.
//
//   node SiteTest.js BIN_DIR MODEL.json OUTPUT_DIR
//
// BIN_DIR holds hostsim and the add-in; VHY_CHROMIUM names the browser (default /usr/bin/chromium).
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");

let chromium;
try {
  ({ chromium } = require("playwright-core"));
} catch (error) {
  console.error("The browser test's driver is not installed: run bash scripts/deps.sh (" + error.message + ")");
  process.exit(1);
}

const [binDir, model, outputDir] = process.argv.slice(2).map((arg) => path.resolve(arg));
const browserPath = process.env.VHY_CHROMIUM || "/usr/bin/chromium";
if (!binDir || !model || !outputDir) {
  console.error("usage: node SiteTest.js BIN_DIR MODEL.json OUTPUT_DIR");
  process.exit(2);
}

// The contents tree's own reading of contents files, from the viewer's page.
const viewer = fs.readFileSync(path.join(__dirname, "..", "..", "contents.html"), "utf8");
const { parseContents } = new Function(viewer.match(/<script>([\s\S]*?)<\/script>/)[1] + "\nreturn { parseContents };")();

// The screen resolution the sites are published at: a diagram point (x, y) lies at the pixel
// (x, y) x dpi/300 x zoom/100 of its picture.
const SCREEN_DPI = 96;

// The page prefix of each kind of element a reader clicks on an activity diagram.
const NODE_PAGES = { AnalysisState: "stv", AnalysisActivityState: "stv", AnalysisDecision: "decisions",
                     AnalysisSynchronization: "synchronizations", AnalysisObject: "objects" };

// The model's activity diagrams, each with the shapes of those kinds drawn on it (its views and
// their nested views): the element's name, its page's file name and the shape's centre in the
// picture's pixels.
function activityDiagramNodes(modelFile) {
  const objects = new Map();
  const diagrams = [];
  const collect = (value) => {
    if (Array.isArray(value)) return value.forEach(collect);
    if (!value || typeof value !== "object") return;
    if (typeof value.id === "string") objects.set(value.id, value);
    if (value.type === "AnalysisDiagram" && value.IsActivityDiagram === true) diagrams.push(value);
    Object.values(value).forEach(collect);
  };
  collect(JSON.parse(fs.readFileSync(modelFile, "utf8")));
  return diagrams.map((diagram) => {
    const scale = (SCREEN_DPI / 300) * ((diagram.GetZoom ?? 100) / 100);
    const nodes = [];
    const walk = (views) => (views || []).forEach((view) => {
      const element = typeof view.GetModelElement === "string" ? objects.get(view.GetModelElement) : view.GetModelElement;
      if (element && NODE_PAGES[element.type]) {
        nodes.push({ name: element.GetName, page: NODE_PAGES[element.type] + element.id.toLowerCase() + ".htm",
                     x: Math.trunc(view.GetXPosition * scale), y: Math.trunc(view.GetYPosition * scale) });
      }
      walk(view.GetSubViews);
    });
    walk(diagram.GetItemViews);
    return { id: diagram.id, name: diagram.GetName, nodes };
  });
}

// The site-relative path of the file of that name, wherever the site holds it.
function findInSite(site, file) {
  const found = fs.readdirSync(site, { recursive: true }).find((entry) => path.basename(entry) === file);
  return found && found.split(path.sep).join("/");
}

// Publishes the sample model into OUTPUT_DIR/NAME/ with the options; gives the site's folder.
function publish(name, options) {
  const work = path.join(outputDir, name);
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const env = { ...process.env, VHY_CLASS_REGISTRY: path.join(work, "classes.json"),
                VHY_HOST_SETTINGS: path.join(work, "settings.json"), VHY_SCREEN_DPI: String(SCREEN_DPI) };
  const hostsim = path.join(binDir, "hostsim");
  execFileSync(hostsim, ["register"], { env, stdio: "pipe" });
  const site = path.join(work, "site");
  execFileSync(hostsim, ["publish", model, "--root", path.join(site, "index.html"), "--yes", ...options],
               { env, stdio: "pipe" });
  return site;
}

const TYPES = { ".html": "text/html", ".htm": "text/html", ".cnt": "text/plain", ".txt": "text/plain",
                ".gif": "image/gif", ".png": "image/png", ".bmp": "image/bmp", ".jpg": "image/jpeg",
                ".jar": "application/java-archive" };

// A static server of the site's files on loopback; every request it cannot serve is noted.
function serve(site, failures) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let file = path.join(site, decodeURIComponent(url.pathname));
    if (url.pathname.endsWith("/")) file = path.join(file, "index.html");
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      failures.push("not served: " + url.pathname);
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[path.extname(file).toLowerCase()] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Every record of every contents file reachable from the site's own, counted as the tree shows them.
function countRecords(file) {
  const base = "http://site/" + path.relative(siteOf(file), file).split(path.sep).join("/");
  const walk = (records) => records.reduce((n, r) => n + 1 + walk(r.children) +
    (r.childFile ? countRecords(path.join(siteOf(file), new URL(r.childFile).pathname.slice(1))) : 0), 0);
  const isTop = path.resolve(file) === path.resolve(path.join(siteOf(file), "contents.cnt"));
  return walk(parseContents(fs.readFileSync(file, "utf8"), base, isTop).records);
}
let currentSite = "";
const siteOf = () => currentSite;

// The first area of an image map whose centre lies inside it and in no earlier area (a browser
// takes the first area that holds the point): its link and the point in the picture.
function clickableArea(areas) {
  const inside = ([x, y], c) => {
    let hit = false;
    for (let i = 0, j = c.length / 2 - 1; i < c.length / 2; j = i++) {
      const [xi, yi, xj, yj] = [c[2 * i], c[2 * i + 1], c[2 * j], c[2 * j + 1]];
      if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) hit = !hit;
    }
    return hit;
  };
  for (let k = 0; k < areas.length; k++) {
    const c = areas[k].coords;
    if (c.length < 6) continue;
    const centre = [0, 1].map((axis) => Math.round(c.filter((_, i) => i % 2 === axis).reduce((a, b) => a + b) / (c.length / 2)));
    if (inside(centre, c) && !areas.slice(0, k).some((a) => inside(centre, a.coords))) return { ...areas[k], centre };
  }
  return null;
}

async function main() {
  fs.mkdirSync(outputDir, { recursive: true });
  const browser = await chromium.launch({ executablePath: browserPath, headless: true,
                                          args: ["--no-sandbox", "--disable-gpu"] });
  const notes = [];
  try {
    for (const run of [{ name: "png", options: ["--diagrams", "png"] }, { name: "bmp", options: ["--diagrams", "bmp"] }]) {
      const site = publish(run.name, run.options);
      currentSite = site;
      const failures = [];
      const server = await serve(site, failures);
      const origin = "http://127.0.0.1:" + server.address().port;
      const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
      page.on("console", (message) => { if (message.type() === "error") failures.push("console: " + message.text()); });
      page.on("pageerror", (error) => failures.push("page error: " + error.message));
      page.on("requestfailed", (request) => failures.push("request failed: " + request.url() + " " + request.failure().errorText));
      page.on("response", (response) => { if (response.status() >= 400) failures.push("status " + response.status() + ": " + response.url()); });
      try {
        await browseSite(page, origin, site, run.name, notes);
      } finally {
        await page.close();
        server.close();
      }
      assert.deepEqual(failures, [], run.name + " site: console errors or failed requests");
    }
  } finally {
    await browser.close();
  }
  for (const note of notes) console.log("note: " + note);
  console.log("1 passed, 0 failed");
}

async function browseSite(page, origin, site, name, notes) {
  // The root page leads through the viewer's root to the frames.
  await page.goto(origin + "/");
  await page.waitForURL(/\/frames\.html$/);
  const tree = page.frame({ name: "navigation_frame" });
  const pageFrame = () => page.frame({ name: "contents_frame" });
  await tree.waitForSelector("#tree > ul > li");
  if (name === "png") await page.screenshot({ path: path.join(outputDir, "root.png") });

  // Open every closed node until none is left: every record of every contents file is shown, each
  // with an icon that the browser could read.
  for (;;) {
    const closed = tree.locator(".toggle", { hasText: "\u25b8" });
    if ((await closed.count()) === 0) break;
    await closed.first().click();
    await tree.waitForFunction(() => !document.querySelector("li.loading"));
  }
  await tree.waitForFunction(() => Array.from(document.images).every((img) => img.complete));
  const shown = await tree.locator("#tree li").count();
  assert.equal(shown, countRecords(path.join(site, "contents.cnt")), name + ": records shown in the tree");
  const unreadIcons = await tree.evaluate(() => Array.from(document.images).filter((img) => !img.naturalWidth).map((img) => img.src));
  assert.deepEqual(unreadIcons, [], name + ": icons the browser could not read");
  assert.equal(await tree.locator(".error").count(), 0, name + ": the tree shows no error");

  // A node closes and opens again.
  const opened = await tree.evaluate(() => Array.from(document.querySelectorAll("#tree > ul > li"))
    .findIndex((li) => li.querySelector(":scope > ul li")));
  const node = tree.locator("#tree > ul > li").nth(opened);
  const firstToggle = node.locator("> .toggle");
  const firstChildren = node.locator("> ul");
  await firstToggle.click();
  assert.equal(await firstChildren.isHidden(), true, name + ": a closed node hides its children");
  await firstToggle.click();
  assert.equal(await firstChildren.isVisible(), true, name + ": an opened node shows its children");

  // A record's documentation text shows in the page frame as the file holds it.
  const doc = tree.locator("#tree a.doc").first();
  const docFile = path.join(site, new URL(await doc.evaluate((a) => a.href)).pathname.slice(1));
  await doc.click();
  await pageFrame().waitForSelector("pre");
  assert.equal(await pageFrame().locator("pre").textContent(), fs.readFileSync(docFile, "utf8"),
               name + ": the documentation text of " + docFile);

  // Pages open in the page frame from the tree: a class page, a state diagram page, and the
  // diagram pages of every kind the site holds.
  const openFromTree = async (icon) => {
    const link = tree.locator(`#tree li:has(> img[src$="/webviewer/${icon}"]) > a:not(.doc)`).first();
    if ((await link.count()) === 0) return null;
    const href = await link.evaluate((a) => a.href);
    await link.click();
    await page.waitForFunction((h) => document.getElementsByName("contents_frame")[0].contentWindow.location.href === h, href);
    await pageFrame().waitForLoadState("load");
    return href;
  };
  for (const icon of ["class.gif", "capsule.gif", "protocol.gif", "usecase.gif"]) {
    const href = await openFromTree(icon);
    if (!href) notes.push(`${name}: no page with the icon ${icon} in the sample site yet`);
  }
  let diagramShot = false; // the first diagram, a state diagram when the site has one
  for (const icon of ["stddiag.gif", "clsdiag.gif", "compdiag.gif", "depdiag.gif", "seqdiag.gif", "colldiag.gif",
                      "activitydiagram.gif"]) {
    const href = await openFromTree(icon);
    if (!href) {
      notes.push(`${name}: no diagram with the icon ${icon} in the sample site yet`);
      continue;
    }
    await clickThroughPicture(page, pageFrame, href, name, async () => {
      if (diagramShot) return;
      diagramShot = true;
      await page.screenshot({ path: path.join(outputDir, "diagram-" + name + ".png") });
    });
  }
  assert.ok(diagramShot, name + ": the site shows a diagram");

  // A click on a shape of an activity diagram leads to the page of the element it shows, not to that
  // of a swim lane drawn around it. The clicks are the browser's own, at the shapes' centres; the
  // page frame notes the link each one follows and stays (a click above follows its link for real).
  const diagrams = activityDiagramNodes(model);
  assert.ok(diagrams.some((diagram) => diagram.nodes.length > 0), name + ": the model has activity diagrams to click");
  for (const diagram of diagrams) {
    const imagePage = findInSite(site, "dgm" + diagram.id.toLowerCase() + ".txt.htm");
    assert.ok(imagePage, `${name}: the image page of ${diagram.name}`);
    const imageUrl = origin + "/" + imagePage;
    await pageFrame().goto(imageUrl);
    const img = pageFrame().locator("img[usemap]").first();
    await img.waitFor({ timeout: 10000 });
    await pageFrame().evaluate(() => {
      window.followed = [];
      document.addEventListener("click", (event) => {
        const area = event.target.closest("area");
        window.followed.push(area ? area.href : "no page");
        event.preventDefault();
      }, true);
    });
    for (const node of diagram.nodes) {
      await img.click({ position: { x: node.x, y: node.y } });
      assert.equal(await pageFrame().evaluate(() => window.followed.pop()), new URL(node.page, imageUrl).href,
                   `${name}: a click on ${node.name} in ${diagram.name}`);
    }
  }
}

// The diagram page shows its picture (read by the browser) with an image map; a click on a region
// leads the page frame to the region's page.
async function clickThroughPicture(page, pageFrame, href, name, shown) {
  const frame = pageFrame();
  const img = frame.locator("img[usemap]").first();
  await img.waitFor({ timeout: 10000 }).catch(() => {
    throw new Error(`${name}: ${href} shows no picture with an image map`);
  });
  await frame.waitForFunction(() => Array.from(document.images).every((i) => i.complete));
  assert.ok(await img.evaluate((i) => i.naturalWidth > 0), `${name}: the picture of ${href} reads`);
  assert.equal(await frame.locator("applet").count(), 0, `${name}: ${href} has no applet left`);
  await shown();
  const areas = await frame.evaluate(() => Array.from(document.querySelectorAll("map area"))
    .map((a) => ({ coords: a.coords.split(",").map(Number), href: a.href })));
  const target = clickableArea(areas);
  if (!target) return;
  await img.click({ position: { x: target.centre[0], y: target.centre[1] } });
  await page.waitForFunction((h) => document.getElementsByName("contents_frame")[0].contentWindow.location.href === h,
                              target.href);
  await pageFrame().waitForLoadState("load");
  assert.ok((await pageFrame().content()).includes("<body"), `${name}: ${target.href} opens from ${href}`);
}

main().catch((error) => {
  console.error(error.stack || String(error));
  console.log("0 passed, 1 failed");
  process.exit(1);
});
