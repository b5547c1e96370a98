<?xml version="1.0" encoding="UTF-8"?>
<!-- Columns side by side; pictures of the graph are found beside this stylesheet. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:include href="graph-common.xsl"/>
  <xsl:variable name="style" select="'columns'"/>
</xsl:stylesheet>
