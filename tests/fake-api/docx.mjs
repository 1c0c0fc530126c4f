// A small Word (OOXML) writer: the document's paragraphs, headings, lists,
// quotes, tables, text formatting, links and pictures, zipped with the
// minimal parts a word processor needs. Same document, same bytes.
import zlib from 'node:zlib';

const xmlEscape = (s) =>
  String(s)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    // characters XML 1.0 cannot hold
    // eslint-disable-next-line no-control-regex -- they are what is removed
    .replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g, '');

const HEX = /^#?([0-9a-fA-F]{6})$/;
const pictureTypes = { 'image/png': 'png', 'image/jpeg': 'jpeg', 'image/gif': 'gif' };

function halfPoints(size) {
  const m = /^(\d+(?:\.\d+)?)(pt|px)$/.exec(String(size ?? ''));
  if (!m) return null;
  const pt = m[2] === 'pt' ? Number(m[1]) : Number(m[1]) * 0.75;
  return pt > 0 && pt <= 400 ? Math.round(pt * 2) : null;
}

function runProps(marks = []) {
  const out = [];
  for (const m of marks) {
    if (m.type === 'bold') out.push('<w:b/>');
    else if (m.type === 'italic') out.push('<w:i/>');
    else if (m.type === 'underline') out.push('<w:u w:val="single"/>');
    else if (m.type === 'strike') out.push('<w:strike/>');
    else if (m.type === 'subscript') out.push('<w:vertAlign w:val="subscript"/>');
    else if (m.type === 'superscript') out.push('<w:vertAlign w:val="superscript"/>');
    else if (m.type === 'highlight') out.push('<w:highlight w:val="yellow"/>');
    else if (m.type === 'textStyle') {
      const colour = HEX.exec(m.attrs?.color ?? '');
      if (colour) out.push(`<w:color w:val="${colour[1].toUpperCase()}"/>`);
      const hp = halfPoints(m.attrs?.fontSize);
      if (hp) out.push(`<w:sz w:val="${hp}"/>`);
      const font = /^[\w\s'",.-]{1,200}$/.test(m.attrs?.fontFamily ?? '') ? m.attrs.fontFamily.split(',')[0].replace(/['"]/g, '').trim() : '';
      if (font) out.push(`<w:rFonts w:ascii="${xmlEscape(font)}" w:hAnsi="${xmlEscape(font)}"/>`);
    } else if (m.type === 'link') out.push('<w:rStyle w:val="Hyperlink"/>');
  }
  return out.length ? `<w:rPr>${out.join('')}</w:rPr>` : '';
}

class Writer {
  constructor(images) {
    this.images = images;
    this.rels = [];
    this.media = [];
  }

  rel(type, target, external = false) {
    const id = `rId${this.rels.length + 10}`;
    this.rels.push({ id, type, target, external });
    return id;
  }

  inline(nodes = []) {
    let out = '';
    for (const n of nodes) {
      if (n.type === 'hardBreak') out += '<w:r><w:br/></w:r>';
      else if (n.type === 'text') {
        const run = `<w:r>${runProps(n.marks)}<w:t xml:space="preserve">${xmlEscape(n.text ?? '')}</w:t></w:r>`;
        const link = (n.marks ?? []).find((m) => m.type === 'link');
        const href = link && /^https?:\/\//i.test(link.attrs?.href ?? '') ? link.attrs.href : null;
        out += href ? `<w:hyperlink r:id="${this.rel('http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink', xmlEscape(href), true)}">${run}</w:hyperlink>` : run;
      }
    }
    return out;
  }

  paragraph(n, { style, indent = 0, prefix = '' } = {}) {
    const props = [];
    if (style) props.push(`<w:pStyle w:val="${style}"/>`);
    const level = Math.max(0, Math.min(8, Number(n.attrs?.indent) || 0)) + indent;
    if (level) props.push(`<w:ind w:left="${level * 720}"/>`);
    const align = { left: 'left', center: 'center', right: 'right', justify: 'both' }[n.attrs?.textAlign];
    if (align) props.push(`<w:jc w:val="${align}"/>`);
    const pre = prefix ? `<w:r><w:t xml:space="preserve">${xmlEscape(prefix)}</w:t></w:r>` : '';
    return `<w:p>${props.length ? `<w:pPr>${props.join('')}</w:pPr>` : ''}${pre}${this.inline(n.content)}</w:p>`;
  }

  picture(n) {
    const img = this.images.find((i) => i.id === n.attrs?.imageId);
    const ext = img && pictureTypes[img.mime];
    if (!ext) return n.attrs?.alt ? `<w:p><w:r><w:t xml:space="preserve">${xmlEscape(`[${n.attrs.alt}]`)}</w:t></w:r></w:p>` : '';
    const index = this.media.length + 1;
    const name = `image${index}.${ext}`;
    this.media.push({ name: `word/media/${name}`, data: Buffer.from(img.data, 'base64') });
    const id = this.rel('http://schemas.openxmlformats.org/officeDocument/2006/relationships/image', `media/${name}`);
    const w = Math.min(Number(n.attrs?.width) || 480, 600);
    const h = Math.round(w * ((Number(n.attrs?.height) || Number(n.attrs?.width) || 320) / (Number(n.attrs?.width) || 480)));
    const cx = w * 9525;
    const cy = h * 9525;
    const alt = xmlEscape(n.attrs?.alt ?? '');
    const drawing =
      `<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="${cx}" cy="${cy}"/><wp:docPr id="${index}" name="Picture ${index}" descr="${alt}"/>` +
      '<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">' +
      `<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="${index}" name="${name}"/><pic:cNvPicPr/></pic:nvPicPr>` +
      `<pic:blipFill><a:blip r:embed="${id}"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>` +
      `<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="${cx}" cy="${cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>` +
      '</a:graphicData></a:graphic></wp:inline></w:drawing>';
    const jc = { left: 'left', right: 'right' }[n.attrs?.align] ?? 'center';
    const caption = n.attrs?.caption ? `<w:p><w:pPr><w:pStyle w:val="Caption"/><w:jc w:val="${jc}"/></w:pPr><w:r><w:t xml:space="preserve">${xmlEscape(n.attrs.caption)}</w:t></w:r></w:p>` : '';
    return `<w:p><w:pPr><w:jc w:val="${jc}"/></w:pPr><w:r>${drawing}</w:r></w:p>${caption}`;
  }

  blocks(nodes = [], ctx = {}) {
    return nodes.map((n) => this.block(n, ctx)).join('');
  }

  block(n, ctx) {
    switch (n.type) {
      case 'paragraph':
        return this.paragraph(n, { style: ctx.style, indent: ctx.indent ?? 0, prefix: ctx.takePrefix?.() ?? '' });
      case 'heading':
        return this.paragraph(n, { style: `Heading${Math.max(1, Math.min(6, Number(n.attrs?.level) || 1))}`, indent: ctx.indent ?? 0 });
      case 'blockquote':
        return this.blocks(n.content, { ...ctx, style: 'Quote', indent: (ctx.indent ?? 0) + 1 });
      case 'horizontalRule':
        return '<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="auto"/></w:pBdr></w:pPr></w:p>';
      case 'image':
        return this.picture(n);
      case 'bulletList':
      case 'orderedList':
      case 'taskList': {
        let number = Number(n.attrs?.start) || 1;
        return (n.content ?? [])
          .map((item) => {
            let prefix = n.type === 'bulletList' ? '• ' : n.type === 'taskList' ? (item.attrs?.checked ? '☑ ' : '☐ ') : `${number++}. `;
            const takePrefix = () => {
              const p = prefix;
              prefix = '';
              return p;
            };
            return this.blocks(item.content, { indent: (ctx.indent ?? 0) + 1, takePrefix });
          })
          .join('');
      }
      case 'table':
        return (
          '<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>' +
          (n.content ?? [])
            .map((row) => `<w:tr>${(row.content ?? []).map((cell) => `<w:tc><w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr>${this.blocks(cell.content) || '<w:p/>'}</w:tc>`).join('')}</w:tr>`)
            .join('') +
          '</w:tbl><w:p/>'
        );
      default:
        return n.content ? this.blocks(n.content, ctx) : '';
    }
  }
}

const NS =
  'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"';
const HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

const headingStyle = (level, size) =>
  `<w:style w:type="paragraph" w:styleId="Heading${level}"><w:name w:val="heading ${level}"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="80"/><w:outlineLvl w:val="${level - 1}"/></w:pPr><w:rPr><w:b/><w:sz w:val="${size}"/></w:rPr></w:style>`;

const STYLES =
  `${HEAD}<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">` +
  '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:sz w:val="22"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="120"/></w:pPr></w:pPrDefault></w:docDefaults>' +
  '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:rPr><w:b/><w:sz w:val="44"/></w:rPr></w:style>' +
  [40, 32, 28, 26, 24, 22].map((size, i) => headingStyle(i + 1, size)).join('') +
  '<w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:basedOn w:val="Normal"/><w:rPr><w:i/></w:rPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Caption"><w:name w:val="caption"/><w:basedOn w:val="Normal"/><w:rPr><w:i/><w:sz w:val="18"/></w:rPr></w:style>' +
  '<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr></w:style>' +
  '<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style>' +
  '</w:styles>';

// The parts of a Word file for a title and a document in the editor's JSON form.
export function docxParts(title, doc, images = []) {
  const w = new Writer(images);
  const body = `<w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr><w:r><w:t xml:space="preserve">${xmlEscape(title)}</w:t></w:r></w:p>` + w.blocks(doc?.content);
  const document = `${HEAD}<w:document ${NS}><w:body>${body}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>`;
  const rels = [{ id: 'rId1', type: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles', target: 'styles.xml' }, ...w.rels];
  const docRels =
    `${HEAD}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
    rels.map((r) => `<Relationship Id="${r.id}" Type="${r.type}" Target="${r.target}"${r.external ? ' TargetMode="External"' : ''}/>`).join('') +
    '</Relationships>';
  const types =
    `${HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
    '<Default Extension="png" ContentType="image/png"/><Default Extension="jpeg" ContentType="image/jpeg"/><Default Extension="gif" ContentType="image/gif"/>' +
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
    '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>' +
    '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>' +
    '</Types>';
  const rootRels =
    `${HEAD}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>' +
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>' +
    '</Relationships>';
  const core =
    `${HEAD}<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">` +
    `<dc:title>${xmlEscape(title)}</dc:title></cp:coreProperties>`;
  return [
    { name: '[Content_Types].xml', data: Buffer.from(types) },
    { name: '_rels/.rels', data: Buffer.from(rootRels) },
    { name: 'docProps/core.xml', data: Buffer.from(core) },
    { name: 'word/document.xml', data: Buffer.from(document) },
    { name: 'word/styles.xml', data: Buffer.from(STYLES) },
    { name: 'word/_rels/document.xml.rels', data: Buffer.from(docRels) },
    ...w.media,
  ];
}

// A zip of the parts, deflated, with a fixed time stamp.
export function zip(parts) {
  const DOS_TIME = 0;
  const DOS_DATE = (2020 - 1980) << 9 | 1 << 5 | 1;
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data } of parts) {
    const fileName = Buffer.from(name, 'utf8');
    const packed = zlib.deflateRawSync(data);
    const crc = zlib.crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
    local.writeUInt16LE(8, 8);
    local.writeUInt16LE(DOS_TIME, 10);
    local.writeUInt16LE(DOS_DATE, 12);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(fileName.length, 26);
    local.writeUInt16LE(0, 28);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(8, 10);
    central.writeUInt16LE(DOS_TIME, 12);
    central.writeUInt16LE(DOS_DATE, 14);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(fileName.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, fileName, packed);
    centrals.push(central, fileName);
    offset += local.length + fileName.length + packed.length;
  }
  const dir = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(parts.length, 8);
  end.writeUInt16LE(parts.length, 10);
  end.writeUInt32LE(dir.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dir, end]);
}

export function docx(title, doc, images) {
  return zip(docxParts(title, doc, images));
}
