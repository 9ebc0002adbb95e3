// Shaders of the base set.
textures/base/wall
{
	qer_editorimage textures/base/wall.tga
	surfaceparm nomarks
	{
		map $lightmap
		rgbGen identity
	}
	{
		map textures/base/wall.tga
		blendFunc GL_DST_COLOR GL_ZERO
	}
}

textures/base/floor_stage
{
	{
		map textures/base/Floor.jpg
	}
	{
		map $lightmap
	}
}

/* no image: passed over, the next still lists */
textures/base/clip
{
	surfaceparm nodraw
	surfaceparm playerclip
}

textures/base/glow
{
	qer_editorimage textures/base/wall
	q3map_surfacelight 400
	{
		animMap 8 textures/base/wall.tga textures/base/Floor.jpg
	}
}
