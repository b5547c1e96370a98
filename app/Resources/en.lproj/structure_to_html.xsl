<?xml version="1.0" encoding="UTF-8"?>
<!-- The structure definition as one HTML page: a table of contents, then each table with its
     fields (their type's picture, the indexes that hold them), then the relations. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:key name="index" match="/base/index" use="@uuid"/>

  <xsl:template match="/base">
    <html>
      <head>
        <meta charset="UTF-8"/>
        <title><xsl:value-of select="@name"/></title>
        <style>
          body { font-family: sans-serif; font-size: 13px; }
          table.fields { border-collapse: collapse; margin-bottom: 2em; }
          table.fields td, table.fields th { border: 1px solid #ccc; padding: 2px 8px; text-align: left; }
          img { vertical-align: middle; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="@name"/></h1>
        <ul>
          <xsl:for-each select="table">
            <li><a href="#table{position()}"><xsl:value-of select="@name"/></a></li>
          </xsl:for-each>
        </ul>
        <xsl:for-each select="table">
          <h2 id="table{position()}"><xsl:value-of select="@name"/></h2>
          <table class="fields">
            <tr><th>Field</th><th>Type</th><th>Indexed</th><th>Indexes</th></tr>
            <xsl:for-each select="field">
              <tr>
                <td><xsl:value-of select="@name"/></td>
                <td><img src="images/Field_{@type}.png" alt="{@type}"/></td>
                <td><xsl:if test="index_ref"><img src="images/tick.png" alt="yes"/></xsl:if></td>
                <td>
                  <xsl:for-each select="index_ref">
                    <xsl:if test="position() &gt; 1">, </xsl:if>
                    <xsl:value-of select="key('index', @uuid)/@name"/>
                  </xsl:for-each>
                </td>
              </tr>
            </xsl:for-each>
          </table>
        </xsl:for-each>
        <xsl:if test="relation">
          <h2>Relations</h2>
          <ul>
            <xsl:for-each select="relation">
              <li>
                <xsl:for-each select="related_field">
                  <xsl:if test="position() &gt; 1"> &#8594; </xsl:if>
                  <xsl:text>[</xsl:text><xsl:value-of select="field_ref/table_ref/@name"/><xsl:text>]</xsl:text>
                  <xsl:value-of select="field_ref/@name"/>
                </xsl:for-each>
              </li>
            </xsl:for-each>
          </ul>
        </xsl:if>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
