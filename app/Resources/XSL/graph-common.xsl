<?xml version="1.0" encoding="UTF-8"?>
<!-- What every graph stylesheet shares: the graph data document drawn as SVG. The including
     stylesheet names the drawing in its variable "style": columns, stacked, lines, area, points
     or pie. Positions "s" run from 0 to 4096 on timed axes; a numeric y axis keeps its values and
     its bounds y_min and y_max. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns="http://www.w3.org/2000/svg">
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>
  <xsl:param name="graph_base_url" select="''"/>

  <xsl:variable name="L" select="60"/>
  <xsl:variable name="T" select="20"/>
  <xsl:variable name="PW" select="300"/>
  <xsl:variable name="PH" select="250"/>
  <xsl:variable name="palette" select="'#4e79a7#f28e2b#e15759#76b7b2#59a14f#edc948#b07aa1#ff9da7'"/>
  <xsl:variable name="prop" select="count(/graph/x_values/s) &gt; 0"/>
  <xsl:variable name="n" select="count(/graph/x_values/v)"/>
  <xsl:variable name="series" select="count(/graph/y_values)"/>
  <xsl:variable name="numeric" select="/graph/settings/y_type = 3"/>
  <xsl:variable name="lo">
    <xsl:choose>
      <xsl:when test="$numeric"><xsl:value-of select="/graph/settings/y_min"/></xsl:when>
      <xsl:otherwise>0</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="hi">
    <xsl:choose>
      <xsl:when test="$numeric"><xsl:value-of select="/graph/settings/y_max"/></xsl:when>
      <xsl:otherwise>4096</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="span">
    <xsl:choose>
      <xsl:when test="number($hi) &gt; number($lo)"><xsl:value-of select="$hi - $lo"/></xsl:when>
      <xsl:otherwise>1</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <!-- Where bars start: zero, or the bound nearest to it. -->
  <xsl:variable name="base">
    <xsl:choose>
      <xsl:when test="number($lo) &gt; 0"><xsl:value-of select="$lo"/></xsl:when>
      <xsl:when test="number($hi) &lt; 0"><xsl:value-of select="$hi"/></xsl:when>
      <xsl:otherwise>0</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template name="ypix">
    <xsl:param name="s"/>
    <xsl:value-of select="$T + $PH - ($s - $lo) * $PH div $span"/>
  </xsl:template>

  <xsl:template name="xpix">
    <xsl:param name="i"/>
    <xsl:choose>
      <xsl:when test="$prop"><xsl:value-of select="$L + /graph/x_values/s[$i] * $PW div 4096"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$L + ($i - 0.5) * $PW div $n"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="color">
    <xsl:param name="k"/>
    <xsl:value-of select="substring($palette, (($k - 1) mod 8) * 7 + 1, 7)"/>
  </xsl:template>

  <xsl:template match="/graph">
    <svg width="480" height="320" viewBox="0 0 480 320">
      <xsl:if test="$graph_base_url != ''"><desc><xsl:value-of select="$graph_base_url"/></desc></xsl:if>
      <rect width="480" height="320" fill="#ffffff"/>
      <xsl:choose>
        <xsl:when test="$style = 'pie'"><xsl:call-template name="pie"/></xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="axes"/>
          <xsl:for-each select="y_values">
            <xsl:variable name="k" select="position()"/>
            <xsl:variable name="color"><xsl:call-template name="color"><xsl:with-param name="k" select="$k"/></xsl:call-template></xsl:variable>
            <xsl:choose>
              <xsl:when test="$style = 'columns'"><xsl:call-template name="columns"><xsl:with-param name="k" select="$k"/><xsl:with-param name="color" select="$color"/></xsl:call-template></xsl:when>
              <xsl:when test="$style = 'stacked'"><xsl:call-template name="stacked"><xsl:with-param name="k" select="$k"/><xsl:with-param name="color" select="$color"/></xsl:call-template></xsl:when>
              <xsl:otherwise><xsl:call-template name="line"><xsl:with-param name="color" select="$color"/></xsl:call-template></xsl:otherwise>
            </xsl:choose>
          </xsl:for-each>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:for-each select="legend/v">
        <xsl:variable name="y" select="$T + 18 * (position() - 1)"/>
        <rect x="{$L + $PW + 20}" y="{$y}" width="12" height="12">
          <xsl:attribute name="fill"><xsl:call-template name="color"><xsl:with-param name="k" select="position()"/></xsl:call-template></xsl:attribute>
        </rect>
        <text x="{$L + $PW + 38}" y="{$y + 10}" font-family="DejaVu Sans" font-size="11"><xsl:value-of select="."/></text>
      </xsl:for-each>
    </svg>
  </xsl:template>

  <xsl:template name="axes">
    <xsl:for-each select="y_grid_values/s">
      <xsl:variable name="y"><xsl:call-template name="ypix"><xsl:with-param name="s" select="number(.)"/></xsl:call-template></xsl:variable>
      <xsl:if test="/graph/settings/y_grid = 'true'">
        <line x1="{$L}" y1="{$y}" x2="{$L + $PW}" y2="{$y}" stroke="#dddddd" stroke-width="1"/>
      </xsl:if>
      <text x="{$L - 4}" y="{$y + 3}" text-anchor="end" font-family="DejaVu Sans" font-size="9"><xsl:value-of select="following-sibling::v[1]"/></text>
    </xsl:for-each>
    <xsl:choose>
      <xsl:when test="$prop">
        <xsl:for-each select="x_grid_values/s">
          <xsl:variable name="x" select="$L + number(.) * $PW div 4096"/>
          <xsl:if test="/graph/settings/x_grid = 'true'">
            <line x1="{$x}" y1="{$T}" x2="{$x}" y2="{$T + $PH}" stroke="#dddddd" stroke-width="1"/>
          </xsl:if>
          <text x="{$x}" y="{$T + $PH + 14}" text-anchor="middle" font-family="DejaVu Sans" font-size="9"><xsl:value-of select="following-sibling::v[1]"/></text>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="x_values/v">
          <xsl:variable name="x"><xsl:call-template name="xpix"><xsl:with-param name="i" select="position()"/></xsl:call-template></xsl:variable>
          <text x="{$x}" y="{$T + $PH + 14}" text-anchor="middle" font-family="DejaVu Sans" font-size="9"><xsl:value-of select="."/></text>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
    <line x1="{$L}" y1="{$T}" x2="{$L}" y2="{$T + $PH}" stroke="#000000" stroke-width="1"/>
    <line x1="{$L}" y1="{$T + $PH}" x2="{$L + $PW}" y2="{$T + $PH}" stroke="#000000" stroke-width="1"/>
  </xsl:template>

  <xsl:template name="bar">
    <xsl:param name="x"/>
    <xsl:param name="width"/>
    <xsl:param name="from"/>
    <xsl:param name="to"/>
    <xsl:param name="color"/>
    <xsl:variable name="y1"><xsl:call-template name="ypix"><xsl:with-param name="s" select="$from"/></xsl:call-template></xsl:variable>
    <xsl:variable name="y2"><xsl:call-template name="ypix"><xsl:with-param name="s" select="$to"/></xsl:call-template></xsl:variable>
    <xsl:variable name="top"><xsl:choose><xsl:when test="number($y1) &lt; number($y2)"><xsl:value-of select="$y1"/></xsl:when><xsl:otherwise><xsl:value-of select="$y2"/></xsl:otherwise></xsl:choose></xsl:variable>
    <rect x="{$x}" y="{$top}" width="{$width}" height="{($y1 - $y2) * (($y1 &gt; $y2) * 2 - 1)}" fill="{$color}"/>
  </xsl:template>

  <xsl:template name="columns">
    <xsl:param name="k"/>
    <xsl:param name="color"/>
    <xsl:variable name="slot" select="$PW div $n"/>
    <xsl:variable name="width" select="$slot div ($series + 1)"/>
    <xsl:for-each select="s">
      <xsl:call-template name="bar">
        <xsl:with-param name="x" select="$L + (position() - 1) * $slot + ($k - 0.5) * $width"/>
        <xsl:with-param name="width" select="$width"/>
        <xsl:with-param name="from" select="number($base)"/>
        <xsl:with-param name="to" select="number(.)"/>
        <xsl:with-param name="color" select="$color"/>
      </xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="stacked">
    <xsl:param name="k"/>
    <xsl:param name="color"/>
    <xsl:variable name="slot" select="$PW div $n"/>
    <xsl:for-each select="s">
      <xsl:variable name="i" select="position()"/>
      <xsl:variable name="below" select="sum(/graph/y_values[position() &lt; $k]/s[$i])"/>
      <xsl:call-template name="bar">
        <xsl:with-param name="x" select="$L + ($i - 1) * $slot + $slot div 6"/>
        <xsl:with-param name="width" select="$slot * 2 div 3"/>
        <xsl:with-param name="from" select="$below"/>
        <xsl:with-param name="to" select="$below + number(.)"/>
        <xsl:with-param name="color" select="$color"/>
      </xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="points-of">
    <xsl:for-each select="s">
      <xsl:variable name="x"><xsl:call-template name="xpix"><xsl:with-param name="i" select="position()"/></xsl:call-template></xsl:variable>
      <xsl:variable name="y"><xsl:call-template name="ypix"><xsl:with-param name="s" select="number(.)"/></xsl:call-template></xsl:variable>
      <xsl:value-of select="concat($x, ',', $y, ' ')"/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="line">
    <xsl:param name="color"/>
    <xsl:variable name="points"><xsl:call-template name="points-of"/></xsl:variable>
    <xsl:choose>
      <xsl:when test="$style = 'area'">
        <xsl:variable name="b"><xsl:call-template name="ypix"><xsl:with-param name="s" select="number($base)"/></xsl:call-template></xsl:variable>
        <xsl:variable name="first"><xsl:call-template name="xpix"><xsl:with-param name="i" select="1"/></xsl:call-template></xsl:variable>
        <xsl:variable name="last"><xsl:call-template name="xpix"><xsl:with-param name="i" select="count(s)"/></xsl:call-template></xsl:variable>
        <polygon points="{concat($first, ',', $b, ' ', $points, $last, ',', $b)}" fill="{$color}" fill-opacity="0.6" stroke="{$color}"/>
      </xsl:when>
      <xsl:when test="$style = 'points'">
        <xsl:for-each select="s">
          <xsl:variable name="x"><xsl:call-template name="xpix"><xsl:with-param name="i" select="position()"/></xsl:call-template></xsl:variable>
          <xsl:variable name="y"><xsl:call-template name="ypix"><xsl:with-param name="s" select="number(.)"/></xsl:call-template></xsl:variable>
          <circle cx="{$x}" cy="{$y}" r="4" fill="{$color}"/>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <polyline points="{$points}" fill="none" stroke="{$color}" stroke-width="2"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Slices as dashes of one thick circle: each dash as long as its share of the circumference. -->
  <xsl:template name="pie">
    <xsl:variable name="total" select="sum(y_values[1]/s)"/>
    <xsl:variable name="r" select="60"/>
    <xsl:variable name="c" select="2 * 3.14159265358979 * $r"/>
    <xsl:variable name="cx" select="$L + $PW div 2"/>
    <xsl:variable name="cy" select="$T + $PH div 2"/>
    <xsl:if test="$total &gt; 0">
      <xsl:for-each select="y_values[1]/s">
        <xsl:variable name="share" select="number(.) div $total * $c"/>
        <xsl:variable name="before" select="sum(preceding-sibling::s) div $total * $c"/>
        <circle cx="{$cx}" cy="{$cy}" r="{$r}" fill="none" stroke-width="{2 * $r}"
                stroke-dasharray="{concat($share, ' ', $c)}" stroke-dashoffset="{-$before}"
                transform="rotate(-90 {$cx} {$cy})">
          <xsl:attribute name="stroke"><xsl:call-template name="color"><xsl:with-param name="k" select="position()"/></xsl:call-template></xsl:attribute>
        </circle>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
