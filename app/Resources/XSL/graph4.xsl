<?xml version="1.0" encoding="UTF-8"?>
<!-- A line a series. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:include href="graph-common.xsl"/>
  <xsl:variable name="style" select="'lines'"/>
</xsl:stylesheet>
