# The same sales order as bench/print_form_pdf renders (title, header fields, a table of N lines
# with its header row repeated on each page, the total, page numbers), made with ReportLab:
#     print_form_peer.py LINES OUT.pdf
import sys

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import LongTable, Paragraph, SimpleDocTemplate, Spacer, TableStyle

lines, out = int(sys.argv[1]), sys.argv[2]
pdfmetrics.registerFont(TTFont("CJK", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", subfontIndex=0))
title = ParagraphStyle("title", fontName="CJK", fontSize=18, leading=24, alignment=1)
text = ParagraphStyle("text", fontName="CJK", fontSize=9, leading=13)

goods = ["办公椅", "会议桌", "文件柜", "打印纸（A4，每箱五包）", "投影仪"]
rows = [["序号", "商品", "规格说明", "数量", "单价", "金额"]]
total = 0.0
for i in range(lines):
    qty = 1 + i % 7
    price = 120.5 + 37 * (i % 5)
    total += qty * price
    rows.append([str(i + 1), goods[i % 5], "规格 %d 型" % (100 + i % 50), "%g" % qty, "{:,.2f}".format(price),
                 "{:,.2f}".format(qty * price)])

table = LongTable(rows, colWidths=[12 * mm, 45 * mm, 45 * mm, 20 * mm, 25 * mm, 30 * mm], repeatRows=1)
table.setStyle(TableStyle([("FONT", (0, 0), (-1, -1), "CJK", 9), ("GRID", (0, 0), (-1, -1), 0.5, colors.black),
                           ("ALIGN", (3, 1), (-1, -1), "RIGHT"), ("BACKGROUND", (0, 0), (-1, 0), colors.lightgrey)]))


def footer(canvas, doc):
    canvas.setFont("CJK", 9)
    canvas.drawString(20 * mm, 10 * mm, "SO-0002  杭州明达贸易有限公司")
    canvas.drawRightString(190 * mm, 10 * mm, "第 %d 页" % doc.page)


story = [Paragraph("销售订单", title), Paragraph("订单号：SO-0002　客户：杭州明达贸易有限公司　日期：2026年12月1日", text),
         Paragraph("备注：月底前分两批发货，第二批随附质检报告。", text), Spacer(1, 4 * mm), table,
         Paragraph("合计：{:,.2f}　共 {} 行".format(total, lines), text)]
SimpleDocTemplate(out, pagesize=A4, leftMargin=10 * mm, rightMargin=10 * mm, topMargin=10 * mm,
                  bottomMargin=18 * mm).build(story, onFirstPage=footer, onLaterPages=footer)
