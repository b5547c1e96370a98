<?xml version="1.0" encoding="UTF-8"?>
<!-- The web server's statistics page ("/qzstats", "/qzhtmlstats", "/qzcacheclear"). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/statistics">
    <html>
      <head><title>Web server statistics</title></head>
      <body>
        <h1>Web server statistics</h1>
        <xsl:for-each select="project">
          <table border="1">
            <tr><th>Requests served</th><td class="hits"><xsl:value-of select="@hits"/></td></tr>
            <xsl:for-each select="cache">
              <tr><th>Cache</th><td><xsl:value-of select="@enabled"/></td></tr>
              <tr><th>Cached pages</th><td class="entries"><xsl:value-of select="@entries"/></td></tr>
              <tr><th>Cache size</th><td><xsl:value-of select="@size"/></td></tr>
              <tr><th>Cache hits</th><td><xsl:value-of select="@hits"/></td></tr>
              <tr><th>Cache misses</th><td><xsl:value-of select="@misses"/></td></tr>
              <xsl:if test="../../@kind = 'text/html'">
                <tr><th>Page sizes</th><td><xsl:for-each select="entry"><xsl:value-of select="@size"/><xsl:text> </xsl:text></xsl:for-each></td></tr>
              </xsl:if>
            </xsl:for-each>
          </table>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
